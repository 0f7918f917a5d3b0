// Scenes as documents through the window's keys and clicks: save as under a
// typed name, open from the list, a new scene, the lock of each scene file,
// and every edit saved within a second without a key.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DataFolders.h"
#include "MusicClock.h"
#include "SceneFiles.h"
#include "ScreenText.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

const int ctrl = OF_KEY_MOD_CONTROL, shift = OF_KEY_MOD_SHIFT;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A scene file of n spheres at (i * 1000, 0).
std::string sceneOf(int n) {
    std::string text =
        "<tView>\n    <centerx>448</centerx>\n    <centery>252</centery>\n"
        "    <leftx>448.3</leftx>\n    <lefty>252</lefty>\n</tView>\n";
    for (int i = 0; i < n; ++i) {
        text += "<sphere>\n    <sampleId>1</sampleId>\n    <centerX>" + std::to_string(i * 1000) +
                "</centerX>\n    <centerY>0</centerY>\n</sphere>\n";
    }
    return text;
}

void setWritten(const std::string& path, time_t when) {
    struct utimbuf times {
        when, when
    };
    utime(path.c_str(), &times);
}

}  // namespace

class DocumentTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        ofTestSetElapsedTimeMillis(10000);
        app = std::make_unique<testApp>();
        app->setup();
    }
    void TearDown() override {
        app.reset();
        TempDataTest::TearDown();
    }
    void press(int key, int mods = 0) {
        ofAppStateSetKeyModifiers(mods);
        app->keyPressed(key);
        ofAppStateSetKeyModifiers(0);
    }
    void type(const std::string& text) { app->textInput(text); }
    // A sphere made with the selector at the window's centre: one edit.
    void makeSphere(int sample = 3) {
        SampleSelectorEventArgs args;
        args.sample = sample;
        args.position = ofVec2f(640, 360);
        app->scene.onSampleSelected(args);
    }
    std::string scenes(const std::string& file) const { return path("scenes/" + file); }
    std::unique_ptr<testApp> app;
};

TEST_F(DocumentTest, SaveAsWritesTheTypedNameAndTheWindowWorksOnThatFile) {
    makeSphere();
    press('s', ctrl | shift);
    ASSERT_EQ(app->prompt.mode(), ScenePrompt::Mode::name);
    type("my ");
    type("groovxy");
    press(OF_KEY_BACKSPACE);
    press(OF_KEY_BACKSPACE);
    type("e");
    EXPECT_EQ(app->prompt.typed(), "my groove");
    press(OF_KEY_RETURN);
    EXPECT_FALSE(app->prompt.isOpen());
    const std::string file = scenes("my groove.orbiloom");
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(count(data.read("scenes/my groove.orbiloom"), "<sphere>"), 1u);
    EXPECT_EQ(app->scene.sceneFileName, file);
    EXPECT_EQ(SceneFiles::windowTitle(app->scene.sceneFileName, false),
              "my groove \u2014 Orbiloom");
    EXPECT_EQ(app->scene.history.undoCount(), 1u) << "the history goes on with the scene";

    // From now on the keys save there, and the old file stays as it was.
    const std::string old = data.read("orbiloom.dat");
    makeSphere(5);
    press('x');
    EXPECT_EQ(count(data.read("scenes/my groove.orbiloom"), "<sphere>"), 2u);
    EXPECT_EQ(data.read("orbiloom.dat"), old);
}

TEST_F(DocumentTest, SaveAsCancelsRefusesBadNamesAndAsksBeforeSavingOver) {
    press('s', ctrl | shift);
    type("kept");
    press(OF_KEY_ESC);
    EXPECT_FALSE(app->prompt.isOpen());
    EXPECT_FALSE(fs::exists(scenes("kept.orbiloom")));

    for (const char* bad : {"   ", "a/b", ".hidden"}) {
        SCOPED_TRACE(bad);
        press('s', ctrl | shift);
        type(bad);
        press(OF_KEY_RETURN);
        EXPECT_EQ(app->prompt.mode(), ScenePrompt::Mode::name);
        EXPECT_FALSE(app->prompt.message().empty());
        press(OF_KEY_ESC);
    }
    EXPECT_FALSE(fs::exists(path("scenes")) && !fs::is_empty(path("scenes")));

    data.write("scenes/taken.orbiloom", sceneOf(3));
    makeSphere();
    press('s', ctrl | shift);
    type("taken");
    press(OF_KEY_RETURN);
    EXPECT_EQ(app->prompt.mode(), ScenePrompt::Mode::overwrite);
    press(OF_KEY_ESC);  // back to the name, nothing written
    EXPECT_EQ(app->prompt.mode(), ScenePrompt::Mode::name);
    EXPECT_EQ(data.read("scenes/taken.orbiloom"), sceneOf(3));
    press(OF_KEY_RETURN);
    press(OF_KEY_RETURN);
    EXPECT_FALSE(app->prompt.isOpen());
    EXPECT_EQ(count(data.read("scenes/taken.orbiloom"), "<sphere>"), 1u);

    // The open scene's own name is saved over without asking.
    press('s', ctrl | shift);
    type("taken");
    press(OF_KEY_RETURN);
    EXPECT_FALSE(app->prompt.isOpen());
}

TEST_F(DocumentTest, TheKeysOfAPromptAreItsOwnAndSaveNothing) {
    press('s', ctrl | shift);
    const std::string file = path("orbiloom.dat");
    fs::remove(file);
    press('h');
    press('z', ctrl);
    EXPECT_FALSE(fs::exists(file));
    press(OF_KEY_ESC);
    press('x');
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(DocumentTest, OpenListsNewestFirstSavesTheOpenSceneAndClearsTheHistory) {
    data.write("scenes/old.orbiloom", sceneOf(1));
    data.write("scenes/newer.orbiloom", sceneOf(2));
    data.write("scenes/newest.orbiloom", sceneOf(3));
    data.write("scenes/.hidden.orbiloom", sceneOf(1));
    data.write("scenes/notes.txt", "not a scene");
    setWritten(scenes("old.orbiloom"), 1000000000);
    setWritten(scenes("newer.orbiloom"), 1000000100);
    setWritten(scenes("newest.orbiloom"), 1000000200);

    makeSphere();
    ASSERT_EQ(app->scene.history.undoCount(), 1u);
    press('o', ctrl);
    ASSERT_EQ(app->prompt.mode(), ScenePrompt::Mode::list);
    std::vector<std::string> names;
    for (const SceneFiles::Entry& e : app->prompt.scenes()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"newest", "newer", "old"}));
    press(OF_KEY_DOWN);
    press(OF_KEY_DOWN);
    press(OF_KEY_DOWN);  // held at the last
    press(OF_KEY_UP);
    press(OF_KEY_RETURN);
    EXPECT_FALSE(app->prompt.isOpen());
    EXPECT_EQ(app->scene.sceneFileName, scenes("newer.orbiloom"));
    EXPECT_EQ(app->scene.spheres.size(), 2u);
    EXPECT_EQ(app->scene.history.undoCount(), 0u) << "the history belongs to the scene left";
    EXPECT_EQ(count(data.read("orbiloom.dat"), "<sphere>"), 1u) << "saved before leaving";

    // Esc closes the list with nothing opened.
    press('o', ctrl);
    press(OF_KEY_ESC);
    EXPECT_FALSE(app->prompt.isOpen());
    EXPECT_EQ(app->scene.sceneFileName, scenes("newer.orbiloom"));
}

TEST_F(DocumentTest, AClickPicksARowAndASecondClickOpensIt) {
    data.write("scenes/a.orbiloom", sceneOf(1));
    data.write("scenes/b.orbiloom", sceneOf(4));
    setWritten(scenes("a.orbiloom"), 1000000200);
    setWritten(scenes("b.orbiloom"), 1000000000);
    press('o', ctrl);
    const ScenePrompt& p = app->prompt;
    const int x = static_cast<int>(ScenePrompt::panelLeft() + 20);
    const int y = static_cast<int>(p.rowTop(1) + ScreenText::lineHeight() / 2);
    app->mousePressed(x, y, 0);
    app->mouseReleased(x, y, 0);
    EXPECT_EQ(p.picked(), 1);
    EXPECT_TRUE(p.isOpen());
    app->mousePressed(x, y, 0);
    app->mouseReleased(x, y, 0);
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(app->scene.sceneFileName, scenes("b.orbiloom"));
    EXPECT_EQ(app->scene.spheres.size(), 4u);
    EXPECT_FALSE(app->gestureDetector.dragging) << "the clicks were the list's, not touches";

    // A click beside the list closes it.
    press('o', ctrl);
    app->mousePressed(5, 5, 0);
    app->mouseReleased(5, 5, 0);
    EXPECT_FALSE(p.isOpen());
}

TEST_F(DocumentTest, ANewSceneIsWrittenAtItsFirstEditAsUntitledN) {
    data.write("scenes/untitled 1.orbiloom", sceneOf(1));
    makeSphere();
    press('n', ctrl);
    EXPECT_EQ(count(data.read("orbiloom.dat"), "<sphere>"), 1u) << "saved before leaving";
    const std::string file = scenes("untitled 2.orbiloom");
    EXPECT_EQ(app->scene.sceneFileName, file);
    EXPECT_TRUE(app->scene.spheres.empty());
    EXPECT_EQ(app->scene.history.undoCount(), 0u);
    press('x');
    press('n', ctrl);  // a new scene not yet edited is new enough
    app.reset();       // nor does the end of the program write it
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(scenes("untitled 3.orbiloom")));

    app = std::make_unique<testApp>();
    app->setup();
    press('n', ctrl);
    makeSphere();
    press('x');
    EXPECT_EQ(count(data.read("scenes/untitled 2.orbiloom"), "<sphere>"), 1u);
}

// Two windows may each work on a scene of their own; only one on each file.
TEST_F(DocumentTest, TheLockHoldsPerSceneFile) {
    data.write("scenes/a.orbiloom", sceneOf(1));
    data.write("scenes/b.orbiloom", sceneOf(2));
    setWritten(scenes("a.orbiloom"), 1000000000);
    setWritten(scenes("b.orbiloom"), 1000000000);
    Orbiloom other;
    other.sceneFileName = scenes("b.orbiloom");
    ASSERT_TRUE(other.claimSceneFile());
    other.setup(false);

    // This window may not open b, nor save over it...
    press('o', ctrl);
    press(OF_KEY_DOWN);
    ASSERT_EQ(app->prompt.scenes()[1].name, "b");  // same date: by name
    press(OF_KEY_RETURN);
    EXPECT_EQ(app->scene.sceneFileName, path("orbiloom.dat"));
    std::string error;
    EXPECT_FALSE(app->scene.saveAs(scenes("b.orbiloom"), MusicClock::tempo(), error));
    EXPECT_NE(error.find("open in another Orbiloom window"), std::string::npos) << error;
    EXPECT_EQ(data.read("scenes/b.orbiloom"), sceneOf(2));
    // ...but a, which nobody holds.
    ASSERT_TRUE(app->scene.open(scenes("a.orbiloom"), false, error)) << error;
    EXPECT_FALSE(app->scene.isOpenElsewhere());

    // The file this window left is held no more; once the other window has
    // turned to it, b is free.
    ASSERT_TRUE(other.open(path("orbiloom.dat"), false, error)) << error;
    EXPECT_TRUE(app->scene.open(scenes("b.orbiloom"), false, error)) << error;
    EXPECT_EQ(app->scene.spheres.size(), 2u);
}

// Without any key: the edit reaches the file within a second of frames.
TEST_F(DocumentTest, AnEditIsSavedWithinASecondWithoutAKey) {
    const std::string file = path("orbiloom.dat");
    app->update();
    app->scene.finishBackgroundSave();
    ASSERT_FALSE(fs::exists(file)) << "no edit, no save";
    ofTestAdvanceMillis(2000);
    makeSphere();
    long long waited = 0;
    for (; waited <= 1000 && count(data.read("orbiloom.dat"), "<sphere>") == 0; waited += 16) {
        app->update();
        app->scene.finishBackgroundSave();
        ofTestAdvanceMillis(16);
    }
    EXPECT_LE(waited, 1000);
    EXPECT_EQ(count(data.read("orbiloom.dat"), "<sphere>"), 1u);

    // An undo right after the save is written too, no sooner than the gap allows.
    app->scene.undo();
    const long long undoneAt = ofGetElapsedTimeMillis();
    while (count(data.read("orbiloom.dat"), "<sphere>") != 0 &&
           ofGetElapsedTimeMillis() - undoneAt <= 1000) {
        app->update();
        app->scene.finishBackgroundSave();
        ofTestAdvanceMillis(16);
    }
    EXPECT_EQ(count(data.read("orbiloom.dat"), "<sphere>"), 0u);
    EXPECT_LE(ofGetElapsedTimeMillis() - undoneAt, testApp::editSaveGapMillis + 32);
}

// A failed background write is told like a key's, and the file is kept.
TEST_F(DocumentTest, AFailedWriteInTheBackgroundIsToldAndMarked) {
    press('x');
    const std::string file = path("orbiloom.dat");
    const std::string before = data.read("orbiloom.dat");
    fs::remove(file);
    fs::create_directories(file + "/keep");  // nothing can be renamed over a full folder
    makeSphere();
    ofTestAdvanceMillis(2000);
    app->update();
    app->scene.finishBackgroundSave();
    app->update();
    EXPECT_TRUE(app->marks.notSaved);
    ASSERT_FALSE(app->notice.lines.empty());
    EXPECT_EQ(app->notice.lines.back().text.rfind("Scene not saved: ", 0), 0u);
}
