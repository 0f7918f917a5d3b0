#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>

#include "SoundTestSupport.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"
#include "ofStop.h"

using namespace soundtest;

namespace {

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Highest resident memory of the process so far.
long peakKiB() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::size_t openFiles() {
    auto it = std::filesystem::directory_iterator("/proc/self/fd");
    return std::size_t(std::distance(it, std::filesystem::directory_iterator()));
}

// Every kind of entry a sample folder may hold that is not a playable sound:
// each stays unloaded with one log line, never blocks, and plays silently.
TEST(SoundLoading, UnplayableEntriesStayUnloadedAndSilent) {
    ofSoundResetForTesting();
    TempDir dir;
    std::vector<float> good = tone(48000, 1, 4800, 440.0, 0.5);
    std::string whole = wavBytes(48000, 1, good);

    std::string corrupt = whole;
    for (std::size_t i = 12; i < 44; ++i) corrupt[i] = char(0xA5 ^ i);
    writeFile(dir.file("corrupt.wav"), corrupt);
    writeFile(dir.file("header-cut.wav"), whole.substr(0, 30));
    writeFile(dir.file("data-cut.wav"), whole.substr(0, 44 + 2000));
    writeFile(dir.file("empty.wav"), "");
    writeFile(dir.file("no-frames.wav"), wavBytes(48000, 1, {}));
    writeFile(dir.file("text.wav"), "These are not the samples you are looking for.\n");
    std::filesystem::create_directory(dir.file("folder.wav"));
    ASSERT_EQ(mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);

    const std::size_t filesBefore = openFiles();
    const char* names[] = {"corrupt.wav", "header-cut.wav", "data-cut.wav",
                           "empty.wav",   "no-frames.wav",  "text.wav",
                           "folder.wav",  "fifo.wav",       "missing.wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = dir.file(name);
        // A blocking open of the FIFO would hang here: run the load with a deadline.
        auto loaded = std::async(std::launch::async, [path] {
            ofLogCapture(true);
            auto p = std::make_unique<ofSoundPlayer>();
            bool ok = p->loadSound(path);
            std::vector<std::string> log = ofLogCaptured();
            ofLogCapture(false);
            return std::make_tuple(std::move(p), ok, log);
        });
        ASSERT_EQ(loaded.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        auto [player, ok, log] = loaded.get();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(player->isLoaded());
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(name), std::string::npos) << log[0];

        std::uint64_t started = ofSoundGetVoicesStarted();
        player->play();
        player->stop();
        EXPECT_EQ(ofSoundGetVoicesStarted(), started);
        EXPECT_EQ(peak(render(1024)), 0.0f);
    }

    EXPECT_EQ(openFiles(), filesBefore) << "a failed load leaves no file open";

    // The same folder still serves the good file.
    writeFile(dir.file("good.wav"), whole);
    ofSoundPlayer p;
    EXPECT_TRUE(p.loadSound(dir.file("good.wav")));
}

// A damaged header may claim far more sound than the file holds: here a FLAC
// stream of 16 silent frames (written by libsndfile) whose header claims 600
// million. Memory follows what the file really holds, not the claim.
TEST(SoundLoading, HeaderClaimingMoreThanTheFileHoldsCostsNoMemory) {
    ofSoundResetForTesting();
    TempDir dir;
    const unsigned char flac[] = {0x66, 0x4c, 0x61, 0x43, 0x80, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10,
                                  0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x0c, 0x0b, 0xb8, 0x00, 0xf0,
                                  0x23, 0xc3, 0x46, 0x00, 0x70, 0xbc, 0x8f, 0x4b, 0x72, 0xa8, 0x69,
                                  0x21, 0x46, 0x8b, 0xf8, 0xe8, 0x44, 0x1d, 0xce, 0x51, 0xff, 0xf8,
                                  0x6a, 0x08, 0x00, 0x0f, 0x0a, 0x00, 0x00, 0x00, 0x3e, 0x80};
    writeFile(dir.file("claims.flac"), std::string(flac, flac + sizeof flac));
    const long peakBefore = peakKiB();
    ofLogCapture(true);
    ofSoundPlayer p;
    EXPECT_FALSE(p.loadSound(dir.file("claims.flac")));
    EXPECT_EQ(ofLogCaptured().size(), 1u);
    ofLogCapture(false);
    EXPECT_LT(peakKiB() - peakBefore, 64 * 1024) << "the claimed length was allocated";
}

// Players of one file share one decoded copy: 200 more players of a file of one
// second (375 KiB decoded) cost far less than one more copy.
TEST(SoundLoading, PlayersOfOneFileShareTheDecodedCopy) {
    ofSoundResetForTesting();
    TempDir dir;
    writeFile(dir.file("long.wav"), wavBytes(48000, 2, tone(48000, 2, 48000, 440.0, 0.5)));
    ofSoundPlayer first;
    ASSERT_TRUE(first.loadSound(dir.file("long.wav")));

    std::vector<std::unique_ptr<ofSoundPlayer>> players;
    players.reserve(200);
    std::size_t before = heapInUse();
    for (int i = 0; i < 200; ++i) {
        players.push_back(std::make_unique<ofSoundPlayer>());
        // Reach the file by another spelling of its path: still the same file.
        std::string path = (i % 2) ? dir.file("long.wav") : dir.path + "/./long.wav";
        ASSERT_TRUE(players.back()->loadSound(path));
    }
    std::size_t after = heapInUse();
    RecordProperty("heap_bytes_for_200_players", std::to_string(after - before));
    EXPECT_LT(after - before, 100u * 1024u);
}

// A file rewritten on disk is decoded afresh, not served from the cache.
TEST(SoundLoading, ChangedFileIsDecodedAgain) {
    ofSoundResetForTesting();
    TempDir dir;
    std::string path = dir.file("s.wav");
    writeFile(path, wavBytes(48000, 1, tone(48000, 1, 4800, 480.0, 0.5)));
    ofSoundPlayer a, b;
    ASSERT_TRUE(a.loadSound(path));
    writeFile(path, wavBytes(48000, 1, tone(48000, 1, 2400, 480.0, 0.5)));
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    ASSERT_TRUE(b.loadSound(path));
    b.play();
    EXPECT_NEAR(soundingSpan(render(9600)), 2400, 3);
}

// Inside a batch a path is looked at on disk once: a file changed meanwhile
// is seen only by loads after the batch, and a missing file is reported once
// however many players ask for it.
TEST(SoundLoading, ABatchLooksAtEachPathOnce) {
    ofSoundResetForTesting();
    TempDir dir;
    std::string path = dir.file("s.wav");
    writeFile(path, wavBytes(48000, 1, tone(48000, 1, 4800, 480.0, 0.5)));
    ofSoundPlayer inBatch, after;
    {
        ofSoundLoadBatch batch;
        ofSoundPlayer first;
        ASSERT_TRUE(first.loadSound(path));
        writeFile(path, wavBytes(48000, 1, tone(48000, 1, 2400, 480.0, 0.5)));
        std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
        ASSERT_TRUE(inBatch.loadSound(path));
        ofLogCapture(true);
        for (int i = 0; i < 50; ++i) {
            ofSoundPlayer p;
            EXPECT_FALSE(p.loadSound(dir.file("missing.wav")));
        }
        EXPECT_EQ(ofLogCaptured().size(), 1u);
        ofLogCapture(false);
    }
    ASSERT_TRUE(after.loadSound(path));
    inBatch.play();
    EXPECT_NEAR(soundingSpan(render(9600)), 4800, 3);
    after.play();
    EXPECT_NEAR(soundingSpan(render(9600)), 2400, 3);
}

// Names are resolved against the data folder.
TEST(SoundLoading, RelativeNamesUseTheDataFolder) {
    ofSoundResetForTesting();
    TempDir dir;
    std::filesystem::create_directory(dir.file("sfx"));
    writeFile(dir.file("sfx/0.wav"), wavBytes(48000, 1, tone(48000, 1, 480, 480.0, 0.5)));
    std::string oldRoot = ofGetDataPathRoot();
    ofSetDataPathRoot(dir.path);
    ofSoundPlayer p;
    EXPECT_TRUE(p.loadSound("sfx/0.wav"));
    p.play();
    EXPECT_EQ(ofSoundGetVoices().at(0).path, "sfx/0.wav");
    ofSetDataPathRoot(oldRoot);
    ofSoundResetForTesting();
}

// Limits set for one test, and none again afterwards.
struct LimitsForTest {
    explicit LimitsForTest(ofSoundLoadLimits limits) { ofSoundSetLoadLimits(limits); }
    ~LimitsForTest() { ofSoundSetLoadLimits({}); }
};

// Loads path into p and returns the log lines it wrote.
std::vector<std::string> loadLogged(ofSoundPlayer& p, const std::string& path) {
    ofLogCapture(true);
    p.loadSound(path);
    std::vector<std::string> log = ofLogCaptured();
    ofLogCapture(false);
    return log;
}

bool mentions(const std::vector<std::string>& log, const std::string& text) {
    return log.size() == 1 && log[0].find(text) != std::string::npos;
}

// The length limit is read from the header, so a sound far beyond it costs
// neither the time nor the memory of decoding: here 11 minutes of 8-bit mono
// at 44.1 kHz (a sparse file), which would take 116 MB decoded.
TEST(SoundLoading, SoundLongerThanTheLimitIsRefusedFromItsHeader) {
    ofSoundResetForTesting();
    TempDir dir;
    LimitsForTest limits({600, 0});
    const std::uint32_t frames = 44100u * 60u * 11u;
    std::string header = wavBytes(44100, 1, {});
    header[34] = 8;  // bits per sample
    std::uint32_t riff = 36 + frames, data = frames;
    std::memcpy(&header[4], &riff, 4);
    std::memcpy(&header[40], &data, 4);
    std::memcpy(&header[28], &(riff = 44100), 4);  // bytes per second
    header[32] = 1;                                // block align
    writeFile(dir.file("long.wav"), header);
    std::filesystem::resize_file(dir.file("long.wav"), header.size() + frames);

    const long peakBefore = peakKiB();
    ofSoundPlayer p;
    std::vector<std::string> log = loadLogged(p, dir.file("long.wav"));
    EXPECT_FALSE(p.isLoaded());
    EXPECT_TRUE(mentions(log, "it lasts 11 minutes, and a sound may last at most 10 minutes"))
        << (log.empty() ? "" : log[0]);
    EXPECT_LT(peakKiB() - peakBefore, 16 * 1024) << "the long sound was decoded";

    // Within the limit it loads.
    ofSoundSetLoadLimits({700, 0});
    ofSoundPlayer q;
    EXPECT_TRUE(q.loadSound(dir.file("long.wav")));
}

// The budget counts every decoded sound still held; a copy shared by several
// players counts once, and memory given back makes room again.
TEST(SoundLoading, SoundBeyondTheMemoryBudgetIsRefusedAndTheRestKept) {
    ofSoundResetForTesting();
    TempDir dir;
    LimitsForTest limits({0, 1 << 20});
    // Mono floats: 4 bytes a frame, so 100000 frames take about 0.38 MiB.
    for (const auto& [name, frames] : std::vector<std::pair<std::string, int>>{
             {"a.wav", 100000}, {"b.wav", 200000}, {"c.wav", 120000}}) {
        writeFile(dir.file(name), wavBytes(48000, 1, tone(48000, 1, frames, 440.0, 0.5)));
    }
    auto a = std::make_unique<ofSoundPlayer>(), a2 = std::make_unique<ofSoundPlayer>();
    ofSoundPlayer b, c;
    ASSERT_TRUE(a->loadSound(dir.file("a.wav")));
    ASSERT_TRUE(a2->loadSound(dir.file("a.wav")));
    const std::size_t held = ofSoundDecodedBytes();
    EXPECT_NEAR(double(held), 400000.0, 100.0);

    std::vector<std::string> log = loadLogged(b, dir.file("b.wav"));
    EXPECT_FALSE(b.isLoaded());
    EXPECT_TRUE(mentions(log, "beyond their budget of 1 MiB")) << (log.empty() ? "" : log[0]);
    EXPECT_TRUE(c.loadSound(dir.file("c.wav"))) << "a smaller sound still fits";
    EXPECT_TRUE(a->isLoaded());

    a.reset();
    a2.reset();
    c.unloadSound();
    EXPECT_EQ(ofSoundDecodedBytes(), 0u);
    EXPECT_TRUE(b.loadSound(dir.file("b.wav")));
}

// A program asked to end gives up a long load between chunks, with a log line,
// and loads again once the request is forgotten.
TEST(SoundLoading, LoadGivesUpWhenTheProgramIsAskedToEnd) {
    ofSoundResetForTesting();
    TempDir dir;
    writeFile(dir.file("ten.wav"), wavBytes(48000, 2, tone(48000, 2, 480000, 440.0, 0.5)));
    static int checks;
    checks = 0;
    ofClearStopRequest();
    ofSetStopCheck([] { return ++checks == 3; });
    ofSoundPlayer p;
    std::vector<std::string> log = loadLogged(p, dir.file("ten.wav"));
    ofSetStopCheck(nullptr);
    EXPECT_FALSE(p.isLoaded());
    EXPECT_EQ(checks, 3) << "the load went on after the stop";
    EXPECT_TRUE(mentions(log, "stopped, the program is ending")) << (log.empty() ? "" : log[0]);
    EXPECT_TRUE(ofStopRequested());

    ofClearStopRequest();
    EXPECT_TRUE(p.loadSound(dir.file("ten.wav")));
}

TEST(SoundLoading, SoundFileNamesAreThoseOfFormatsTheLibraryReads) {
    for (const char* name :
         {"3.wav", "3.WAV", "kick.Wav", "pad.flac", "pad.aiff", "pad.aif", "loop.ogg", "x.y.au"}) {
        EXPECT_TRUE(ofSoundIsSoundFileName(name)) << name;
    }
    for (const char* name : {"3.wav~", "3.wav.asd", "3.wav.bak", "notes.txt", "wav", ".wav",
                             "noextension", "3.raw", "3.", ""}) {
        EXPECT_FALSE(ofSoundIsSoundFileName(name)) << name;
    }
}

}  // namespace
