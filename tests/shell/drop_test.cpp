// Sound files dropped on the window: through the window loop's drop event into
// the sample folder, the bank and the selector.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "../toolkit/sound/SoundTestSupport.h"
#include "DataFolders.h"
#include "SampleImport.h"
#include "Sampler.h"
#include "Sphere.h"
#include "SphereElement.h"
#include "ofSoundBuffer.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// What the app knew when the loop ended; the loop deletes the app itself.
struct Outcome {
    int sectors = -1;
    std::vector<std::string> notices;
    int framesAdding = 0;  // frames that showed a file on its way in
};

// Drops the files in frame 3 and ends the loop once they are in (or after
// 20 s of frames).
class DroppingApp : public testApp {
public:
    DroppingApp(std::vector<std::string> files, Outcome& outcome)
        : files(std::move(files)), outcome(outcome) {}
    void update() override {
        // Asked before the frame: a file finished after the frame's own
        // collection would otherwise end the loop before the bank took it.
        const bool allIn = frame > 4 && imports.pending().empty();
        testApp::update();
        ++frame;
        if (frame == 3) ofTestQueueDrop(files);
        for (const std::string& line : notice.ongoing) {
            if (line.rfind("Adding ", 0) == 0) {
                ++outcome.framesAdding;
                break;
            }
        }
        if (allIn || frame > 1200) ofExit();
    }
    void exit() override {
        outcome.sectors = scene.selector.numSamples;
        for (const Notice::Line& l : notice.lines) outcome.notices.push_back(l.text);
    }

private:
    std::vector<std::string> files;
    Outcome& outcome;
    int frame = 0;
};

// Frames of an app run by hand until its imports are in (at most 20 s).
void finishImports(testApp& app) {
    for (int i = 0; i < 2000 && !app.imports.pending().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app.update();
    }
    app.update();
}

bool haveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace

class DropTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == '\0') && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
        bool window = ofTestCreateContext(64, 64);
        ofTestDestroyContext();
        if (!window) GTEST_SKIP() << "no window can be opened here";
        fs::create_directories(path("sfx"));
        for (const char* name : {"0.wav", "1.wav"}) {
            soundtest::writeFile(
                path(std::string("sfx/") + name),
                soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 800, 200, 0.5)));
        }
        Sampler::samples.clear();
    }
    void TearDown() override {
        app.reset();
        Sampler::samples.clear();
        ofSoundResetForTesting();
        TempDataTest::TearDown();
    }

    // Runs the real program loop in a small window and drops the files.
    Outcome runWithDrop(const std::vector<std::string>& files) {
        Outcome outcome;
        ofAppGlutWindow window;
        ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
        ofRunApp(new DroppingApp(files, outcome));
        return outcome;
    }

    soundtest::TempDir desktop;  // where the dropped files come from
    std::unique_ptr<testApp> app;
};

TEST_F(DropTest, DroppedFilesBecomeTheNextNumbersInNameOrderAndABrokenOneIsLeftOut) {
    std::vector<float> stereo = soundtest::tone(22050, 2, 3000, 330, 0.6);
    soundtest::writeFile(desktop.file("snare.wav"), soundtest::wavBytes(22050, 2, stereo));
    soundtest::writeFile(desktop.file("broken.wav"), "RIFF nonsense");
    std::string first = "snare.wav", second = "broken.wav";
    std::vector<std::string> files = {desktop.file("snare.wav"), desktop.file("broken.wav")};
    if (haveSox()) {
        std::string cmd =
            "sox " + desktop.file("snare.wav") + " -b 24 " + desktop.file("kick.flac");
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        files.insert(files.begin(), desktop.file("kick.flac"));
    }
    Outcome outcome = runWithDrop(files);

    // broken.wav < kick.flac < snare.wav by name; the broken one takes no number.
    std::vector<std::string> expected = {"0.wav", "1.wav", "2.wav"};
    if (haveSox()) expected.push_back("3.wav");
    EXPECT_EQ(listing(path("sfx")), expected);
    ASSERT_EQ(Sampler::samples.size(), expected.size());
    EXPECT_EQ(outcome.sectors, int(expected.size()));
    auto snare = ofSoundLoadBuffer(path(haveSox() ? "sfx/3.wav" : "sfx/2.wav"));
    ASSERT_TRUE(snare);
    EXPECT_EQ(snare->frames, 3000u);
    EXPECT_EQ(snare->sampleRate, 22050);
    if (haveSox()) {
        auto kick = ofSoundLoadBuffer(path("sfx/2.wav"));
        ASSERT_TRUE(kick);
        EXPECT_EQ(kick->frames, 3000u);
    }
    EXPECT_TRUE(mentions(outcome.notices, "Not added: broken.wav"));
    EXPECT_TRUE(mentions(outcome.notices, "Added snare.wav as sample"));
}

TEST_F(DropTest, OnlyUnreadableOrEmptyFilesChangeNothing) {
    soundtest::writeFile(desktop.file("empty.wav"), soundtest::wavBytes(44100, 1, {}));
    soundtest::writeFile(desktop.file("notes.txt"), "not a sound");
    Outcome outcome = runWithDrop({desktop.file("notes.txt"), desktop.file("empty.wav")});

    EXPECT_EQ(listing(path("sfx")), (std::vector<std::string>{"0.wav", "1.wav"}));
    EXPECT_EQ(Sampler::samples.size(), 2u);
    EXPECT_EQ(outcome.sectors, 2);
    EXPECT_TRUE(mentions(outcome.notices, "Not added: empty.wav (holds no sound)"));
    EXPECT_TRUE(mentions(outcome.notices, "Not added: notes.txt (not a sound file"));
}

// The new number is heard from a sphere made with it.
TEST_F(DropTest, ANewSampleSoundsFromANewSphere) {
    soundtest::writeFile(desktop.file("bell.wav"),
                         soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 4000, 600, 0.5)));
    app = std::make_unique<testApp>();
    app->setup();
    ofDragInfo drop;
    drop.files = {desktop.file("bell.wav")};
    app->dragEvent(drop);
    finishImports(*app);
    ASSERT_EQ(Sampler::samples.size(), 3u);
    EXPECT_EQ(app->scene.selector.numSamples, 3);

    ofTestSetElapsedTimeMillis(0);
    Sphere sphere(Orbiloom::context, ofVec2f(0, 0), 2);
    sphere.addElement(ofVec2f(400, 0), 0.5f, 0);
    bool heard = false;
    for (int t = 0; t < 1000 && !heard; t += 16) {
        ofTestSetElapsedTimeMillis(t);
        sphere.update();
        for (const ofSoundSourceInfo& v : ofSoundGetSources()) {
            heard = heard || v.path.find("sfx/2.wav") != std::string::npos;
        }
    }
    ofTestUseRealClock();
    EXPECT_TRUE(heard);
}

// A named sample fills the sector after the numbered ones; the dropped file
// comes after it, so a scene's sphere of that sector keeps its sound.
TEST_F(DropTest, NamedSamplesKeepTheirSectors) {
    soundtest::writeFile(path("sfx/kick.wav"),
                         soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 800, 90, 0.5)));
    soundtest::writeFile(desktop.file("bell.wav"),
                         soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 800, 900, 0.5)));
    app = std::make_unique<testApp>();
    app->setup();
    ASSERT_EQ(Sampler::samples.size(), 3u);
    EXPECT_EQ(Sampler::getPath(2), path("sfx/kick.wav"));
    ofDragInfo drop;
    drop.files = {desktop.file("bell.wav")};
    app->dragEvent(drop);
    finishImports(*app);
    ASSERT_EQ(Sampler::samples.size(), 4u);
    EXPECT_EQ(Sampler::getPath(2), path("sfx/kick.wav"));
    EXPECT_EQ(Sampler::getPath(3), path("sfx/3.wav"));
    EXPECT_EQ(app->scene.selector.numSamples, 4);
}

// A long file is decoded and written while the frames go on: they show
// "Adding NAME…" until the sample joins the bank.
TEST_F(DropTest, FramesGoOnWhileADroppedFileIsAdded) {
    // A minute of stereo at 48 kHz: 11 MB to read, 23 MB to write.
    soundtest::writeFile(
        desktop.file("long.wav"),
        soundtest::wavBytes(48000, 2, soundtest::tone(48000, 2, 48000 * 60, 220, 0.5)));
    Outcome outcome = runWithDrop({desktop.file("long.wav")});
    EXPECT_GE(outcome.framesAdding, 1);
    EXPECT_TRUE(mentions(outcome.notices, "Added long.wav as sample 2"));
    EXPECT_EQ(outcome.sectors, 3);
    ASSERT_EQ(Sampler::samples.size(), 3u);
    EXPECT_EQ(Sampler::getPath(2), path("sfx/2.wav"));
}

// Ending the program stops the import under way within a moment: neither the
// new sample nor its half-made copy is left.
TEST_F(DropTest, AStopCutsAnImportShortAndLeavesNothing) {
    soundtest::writeFile(
        desktop.file("long.wav"),
        soundtest::wavBytes(48000, 2, soundtest::tone(48000, 2, 48000 * 180, 220, 0.5)));
    {
        SampleImport imports;
        imports.add({desktop.file("long.wav")}, "sfx", 2);
        EXPECT_EQ(imports.pending(), std::vector<std::string>{"long.wav"});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        imports.stop();
        EXPECT_TRUE(imports.pending().empty());
        EXPECT_TRUE(imports.takeDone().empty());
    }
    EXPECT_EQ(listing(path("sfx")), (std::vector<std::string>{"0.wav", "1.wav"}));
}

// A kill during an import leaves its hidden half-made copy in the sample
// folder; the next start removes it before the bank loads.
TEST_F(DropTest, TheStartRemovesWhatAKilledImportLeft) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string leftover = "sfx/.import-" + std::to_string(child) + ".0";
    soundtest::writeFile(path(leftover), std::string(1 << 20, 'x'));
    app = std::make_unique<testApp>();
    app->setup();
    EXPECT_FALSE(fs::exists(path(leftover)));
    EXPECT_EQ(listing(path("sfx")), (std::vector<std::string>{"0.wav", "1.wav"}));
}

TEST(SampleImportNumbers, PastTheBankAndEveryPlainDecimalName) {
    struct Case {
        std::vector<std::string> names;
        int bankSize, next;
    };
    std::vector<Case> cases = {
        {{}, 0, 0},
        {{"0.wav", "1.wav", "7.wav"}, 8, 8},
        {{"3.wav", "10.wav", "kick.wav"}, 12, 12},
        // kick.wav and snare.wav take sectors 8 and 9: the new sample comes after them.
        {{"0.wav", "7.wav", "kick.wav", "snare.wav"}, 10, 10},
        {{"3.wav", "150.wav"}, 5, 151},
        // Not plain decimal names: they hold no number.
        {{"03.wav", "3.WAV", "12.wav~", "5.flac", ".9.wav", "x1.wav"}, 0, 0},
    };
    for (const Case& c : cases) {
        soundtest::TempDir dir;
        for (const std::string& n : c.names) soundtest::writeFile(dir.file(n), "x");
        EXPECT_EQ(SampleImport::nextFreeNumber(dir.path, c.bankSize), c.next) << c.names.size();
    }
}

// The musician's folder cannot be made: the program says so on screen, plays
// the shipped samples, and a drop says that it could not add the file.
TEST_F(DropTest, AnUnwritableFolderIsShownAndADropReportsIt) {
    soundtest::writeFile(path("plain-file"), "not a folder");
    struct Restore {
        std::string root;
        ~Restore() { DataFolders::setUp({root, ""}, false); }
    } restore{ofGetDataPathRoot()};
    ASSERT_FALSE(DataFolders::setUp({ofGetDataPathRoot(), path("plain-file/orbiloom/")}, true));
    soundtest::writeFile(desktop.file("bell.wav"),
                         soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 800, 900, 0.5)));
    app = std::make_unique<testApp>();
    app->setup();
    std::vector<std::string> shown;
    for (const Notice::Line& line : app->notice.lines) shown.push_back(line.text);
    EXPECT_TRUE(mentions(shown, DataFolders::problem())) << DataFolders::problem();
    EXPECT_EQ(Sampler::samples.size(), 2u);

    ofDragInfo drop;
    drop.files = {desktop.file("bell.wav")};
    app->dragEvent(drop);
    finishImports(*app);
    shown.clear();
    for (const Notice::Line& line : app->notice.lines) shown.push_back(line.text);
    EXPECT_TRUE(mentions(shown, "Not added: bell.wav"));
    EXPECT_EQ(Sampler::samples.size(), 2u);
}
