// The R key's recording, driven through the application object with the
// in-memory mixer standing in for the device.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "Recorder.h"
#include "Sampler.h"
#include "ofSoundBuffer.h"
#include "ofSoundMixer.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// Rounds up to whole blocks of 512 stereo frames: 48000 needs 94 blocks, so 48128 frames are
// rendered, and 24000 needs 47, so 24064 are rendered, which is what the take lengths below
// expect.
void renderFrames(int frames) {
    std::vector<float> block(2 * 512);
    for (int done = 0; done < frames; done += 512) ofSoundRender(block.data(), 512);
}

// Returns full paths in sorted order. A missing folder fills the error_code instead of throwing,
// so the result is then an empty list.
std::vector<std::string> takes(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Resets the mixer before the application is built. Teardown destroys the application first, which
// also finishes any open take, and only then empties the sample bank and stops any recording still
// running.
class RecordingTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        ofSoundResetForTesting();
        app = std::make_unique<testApp>();
        app->setup();
    }
    void TearDown() override {
        app.reset();
        Sampler::samples.clear();
        ofSoundStopRecording();
        TempDataTest::TearDown();
    }
    std::unique_ptr<testApp> app;
};

TEST_F(RecordingTest, RStartsAndStopsATakeAndSavesTheSceneLikeAnyKey) {
    app->keyPressed('r');
    EXPECT_TRUE(fs::exists(path("orbiloom.dat")));
    ASSERT_TRUE(app->recorder.recording);
    renderFrames(48000);
    app->update();
    EXPECT_NEAR(app->recorder.seconds, 1.0, 0.02);

    // Removing the scene file here shows that the stopping press saved it again by itself.
    fs::remove(path("orbiloom.dat"));
    app->keyPressed('R');
    EXPECT_TRUE(fs::exists(path("orbiloom.dat")));
    EXPECT_FALSE(app->recorder.recording);

    // The take's length is the block-rounded 48128 frames, not the 48000 asked for.
    std::vector<std::string> files = takes(path("recordings"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(fs::path(files[0]).filename().string(),
                                 std::regex(R"(orbiloom-\d{8}-\d{6}\.wav)")));
    auto take = ofSoundLoadBuffer(files[0]);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->channels, 2);
    EXPECT_EQ(take->frames, 48128u);  // whole blocks of 512
    EXPECT_EQ(app->notice.lines.back().text, "Recording saved: " + files[0]);
}

TEST_F(RecordingTest, TwoTakesInOneSecondGetTwoFiles) {
    // The presses alternate between start and stop, giving two takes whose names fall on the same
    // second, yet each must land in its own file.
    for (int i = 0; i < 4; ++i) {
        app->keyPressed('r');
        renderFrames(512);
    }
    EXPECT_EQ(takes(path("recordings")).size(), 2u);
}

TEST_F(RecordingTest, ClosingTheProgramFinishesTheTake) {
    app->keyPressed('r');
    renderFrames(24000);
    // Destroying the application mid-take must still write the file, rounded to 24064 frames.
    app.reset();
    std::vector<std::string> files = takes(path("recordings"));
    ASSERT_EQ(files.size(), 1u);
    auto take = ofSoundLoadBuffer(files[0]);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->frames, 24064u);
}

TEST_F(RecordingTest, AnUnwritableFolderShowsWhyAndNothingRecords) {
    // A file where the folder should be: nothing can be created in it.
    std::ofstream(path("recordings")) << "in the way";
    app->keyPressed('r');
    EXPECT_FALSE(app->recorder.recording);
    ASSERT_FALSE(app->notice.lines.empty());
    EXPECT_EQ(app->notice.lines.back().text.rfind("Cannot record to ", 0), 0u);
    EXPECT_FALSE(ofSoundGetRecordingStatus().recording);
}

// Takes are named by the second they start in: processes recording at once
// go through the same names, and each name must be had by one take only.
TEST_F(TempDataTest, TakesOfSeveralProcessesInOneSecondNeverShareAFile) {
    constexpr int processes = 3, takesEach = 40;
    ofSoundResetForTesting();
    // Each child blocks reading the pipe until every write end is closed. The parent closes its
    // own only after all forks, so the children start together. A read that returns data instead
    // of end-of-file makes the child exit with 3.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c;
            ::close(go[1]);
            if (::read(go[0], &c, 1) != 0) _exit(3);  // all start together at the close
            Recorder recorder;
            Notice notice;
            int made = 0;
            // Each round is a start and a stop. The child exits 0 only if all 40 starts actually
            // recorded.
            for (int i = 0; i < takesEach; ++i) {
                recorder.toggle(notice);
                made += recorder.recording ? 1 : 0;
                recorder.toggle(notice);
            }
            _exit(made == takesEach ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The count is 3 × 40 = 120 distinct files, one per take.
    EXPECT_EQ(takes(path("recordings")).size(), std::size_t(processes * takesEach));
}

TEST(RecorderText, FileNamesAndClock) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    // tm_mon counts from zero, so 2 is March. tm_isdst -1 lets mktime decide daylight saving, so
    // the name shows the same local time that was set.
    t.tm_isdst = -1;
    EXPECT_EQ(Recorder::fileNameFor(std::mktime(&t)), "orbiloom-20260304-090507.wav");
    struct Case {
        double seconds;
        const char* text;
    };
    // The cases show that fractions are cut off (59.99 gives 0:59), hours appear from 3600 on, and
    // negative values show as 0:00.
    for (Case c : {Case{0, "0:00"}, Case{59.99, "0:59"}, Case{61, "1:01"}, Case{3599, "59:59"},
                   Case{3600, "1:00:00"}, Case{-1, "0:00"}}) {
        EXPECT_EQ(Recorder::clockText(c.seconds), c.text) << c.seconds;
    }
}

TEST(NoticeFade, LinesStayThenFadeWithinASecond) {
    // The line stays fully opaque for showMillis, then fades linearly: halfway after 500 ms and
    // gone after 1000.
    EXPECT_FLOAT_EQ(Notice::opacity(1000, 1000), 1);
    EXPECT_FLOAT_EQ(Notice::opacity(1000, 1000 + Notice::showMillis), 1);
    EXPECT_FLOAT_EQ(Notice::opacity(1000, 1000 + Notice::showMillis + 500), 0.5f);
    EXPECT_FLOAT_EQ(Notice::opacity(1000, 1000 + Notice::showMillis + 1000), 0);
    Notice n;
    ofTestSetElapsedTimeMillis(0);
    for (int i = 0; i < 8; ++i) n.show("line " + std::to_string(i));
    EXPECT_EQ(n.lines.size(), Notice::maxLines);
    EXPECT_EQ(n.lines.front().text, "line 2");
    ofTestSetElapsedTimeMillis(Notice::showMillis + Notice::fadeMillis);
    n.update();
    EXPECT_TRUE(n.lines.empty());
    // Restores the real clock so later tests don't run on the frozen one.
    ofTestUseRealClock();
}
