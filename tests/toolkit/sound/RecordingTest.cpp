// Recording the mix through the in-memory mixer: the rendering side here is the
// test's own thread, the writer thread is the real one.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "SoundTestSupport.h"
#include "ofLog.h"
#include "ofSoundBuffer.h"
#include "ofSoundPlayer.h"
#include "ofSoundRecorder.h"

using namespace soundtest;

namespace {

class Recording : public ::testing::Test {
protected:
    void SetUp() override { ofSoundResetForTesting(); }
    void TearDown() override {
        ofSoundStopRecording();
        ofSoundResetForTesting();
    }

    void playTone() {
        writeFile(dir.file("tone.wav"), wavBytes(44100, 1, tone(44100, 1, 30000, 440, 0.9)));
        ASSERT_TRUE(player.loadSound(dir.file("tone.wav")));
        player.play();
    }

    // The file as a reader sees it now: a copy, so that the cache of decoded
    // files cannot answer with an earlier state.
    std::shared_ptr<const ofSoundBuffer> readCopy(const std::string& path) {
        std::string copy = dir.file("copy" + std::to_string(copies++) + ".wav");
        std::filesystem::copy_file(path, copy);
        return ofSoundLoadBuffer(copy);
    }

    TempDir dir;
    ofSoundPlayer player;
    int copies = 0;
};

void waitFor(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

TEST_F(Recording, TheFileHoldsExactlyTheRenderedMix) {
    playTone();
    std::string path = dir.file("take.wav");
    std::string error;
    ASSERT_TRUE(ofSoundStartRecording(path, error)) << error;
    // Loud enough that the limiter bends the peaks: the file gets them bent.
    // (Two voices together: a voice stopped before it sounded a frame ends
    // silently, so without multi-play the first would not be heard.)
    player.setMultiPlay(true);
    player.setVolume(1.0f);
    player.play();
    std::vector<float> heard = render(48000);
    ofSoundRecordingStatus s = ofSoundGetRecordingStatus();
    EXPECT_TRUE(s.recording);
    EXPECT_DOUBLE_EQ(s.seconds, 1.0);
    ofSoundStopRecording();
    EXPECT_FALSE(ofSoundGetRecordingStatus().recording);

    auto file = ofSoundLoadBuffer(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->sampleRate, ofSoundGetSampleRate());
    EXPECT_EQ(file->channels, 2);
    ASSERT_EQ(file->frames, 48000u);
    EXPECT_GT(peak(heard), 0.9f);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), file->data()));
}

TEST_F(Recording, TheFileIsPlayableWhileItGrows) {
    std::string path = dir.file("growing.wav");
    std::string error;
    ASSERT_TRUE(ofSoundStartRecording(path, error)) << error;
    render(24000);
    // The writer rewrites the header at least once a second.
    waitFor(1100);
    auto first = readCopy(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frames, 24000u);
    render(24000);
    waitFor(1100);
    auto second = readCopy(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frames, 48000u);
}

TEST_F(Recording, BlocksThatFindTheRingFullAreCountedNotWaitedFor) {
    std::string path = dir.file("burst.wav");
    std::string error;
    ASSERT_TRUE(ofSoundStartRecording(path, error)) << error;
    ofLogCapture(true);
    // A minute of sound in one burst: far more than the ring holds.
    auto start = std::chrono::steady_clock::now();
    render(60 * 48000);
    auto took = std::chrono::steady_clock::now() - start;
    std::uint64_t dropped = ofSoundGetRecordingStatus().droppedBlocks;
    ofSoundStopRecording();
    std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);

    EXPECT_GT(dropped, 0u);
    EXPECT_LT(took, std::chrono::seconds(30));
    bool logged = std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("did not fit") != std::string::npos;
    });
    EXPECT_TRUE(logged);
    // What did fit is in the file, whole blocks of it.
    auto file = ofSoundLoadBuffer(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->frames + dropped * 512, 60u * 48000u);
}

TEST_F(Recording, AnUnwritableFolderIsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(ofSoundStartRecording(dir.file("missing/take.wav"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ofSoundGetRecordingStatus().recording);
    // Sound goes on.
    playTone();
    EXPECT_GT(peak(render(4800)), 0.1f);
}

TEST_F(Recording, AFullDiskEndsTheRecordingOnceAndTheSoundRunsOn) {
    // A file size limit fails the writes the way a full disk does.
    struct rlimit before {};
    getrlimit(RLIMIT_FSIZE, &before);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);

    std::string path = dir.file("full.wav");
    std::string error;
    bool started = ofSoundStartRecording(path, error);
    playTone();
    ofSoundRecordingStatus s;
    for (int i = 0; i < 200 && started; ++i) {
        render(4800);
        s = ofSoundGetRecordingStatus();
        if (!s.recording) break;
        waitFor(10);
    }
    std::vector<float> after = render(4800);
    ofSoundRecordingStatus later = ofSoundGetRecordingStatus();

    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(started) << error;
    EXPECT_FALSE(s.recording);
    EXPECT_FALSE(s.error.empty());
    EXPECT_TRUE(later.error.empty());  // reported once
    EXPECT_GT(peak(after), 0.1f);
    // What reached the disk is still a file that opens.
    EXPECT_TRUE(ofSoundLoadBuffer(path));
}
