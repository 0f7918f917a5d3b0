#include <cmath>
#include <memory>
#include <vector>

#include "MusicClock.h"
#include "Sampler.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

// The real detector reports into these overrides instead of the scene.
class RecordingApp : public testApp {
public:
    std::vector<std::string> gestures;
    void onTouch(ofVec2f p) override { gestures.push_back("touch " + str(p)); }
    void onDrag(ofVec2f p) override { gestures.push_back("drag " + str(p)); }
    void onRelease(ofVec2f p) override { gestures.push_back("release " + str(p)); }
    void onUndoDrag() override { gestures.push_back("undo"); }

private:
    static std::string str(ofVec2f p) { return ofToString(p.x) + "," + ofToString(p.y); }
};

}  // namespace

class ShellTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        app = std::make_unique<RecordingApp>();
        app->setup();
    }
    void TearDown() override {
        app.reset();
        TempDataTest::TearDown();
    }
    TangibleView& view() { return Orbiloom::tView; }
    // A key press with modifiers, as the window's first event or a repeat.
    void press(int key, int mods, bool repeat) {
        ofAppStateSetKeyModifiers(mods);
        ofAppStateSetKeyRepeat(repeat);
        app->keyPressed(key);
        ofAppStateSetKeyRepeat(false);
        ofAppStateSetKeyModifiers(0);
    }
    std::unique_ptr<RecordingApp> app;
};

TEST_F(ShellTest, SetupWiresTheDetectorAndStartsTheScene) {
    EXPECT_EQ(app->gestureDetector.listener, static_cast<GestureListener*>(app.get()));
    EXPECT_EQ(app->gestureDetector.threshold, 5.0f);
    EXPECT_NEAR(view().targetScale, 0.3f, 1e-4);
    EXPECT_EQ(ofGetTargetFrameRate(), 60);
    EXPECT_EQ(app->lastMouseX, 0);
}

TEST_F(ShellTest, RightDragPansByTheMovementSinceAnyMouseEvent) {
    const ofVec2f start = view().center;
    app->mousePressed(100, 100, 2);
    app->mouseDragged(110, 95, 2);
    EXPECT_EQ(view().center, start + ofVec2f(10, -5));
    app->mouseDragged(113, 95, 2);
    EXPECT_EQ(view().center, start + ofVec2f(13, -5));
    // A move in between resets the reference point.
    app->mouseMoved(200, 200);
    app->mouseDragged(201, 202, 2);
    EXPECT_EQ(view().center, start + ofVec2f(14, -3));
    EXPECT_EQ(view().left.y, view().center.y);
    EXPECT_TRUE(app->gestures.empty());
}

TEST_F(ShellTest, MiddleButtonOnlyRecordsThePosition) {
    const ofVec2f start = view().center;
    app->mousePressed(50, 60, 1);
    app->mouseDragged(300, 320, 1);
    app->mouseReleased(310, 330, 1);
    EXPECT_EQ(view().center, start);
    EXPECT_TRUE(app->gestures.empty());
    EXPECT_EQ(app->lastMouseX, 310);
    EXPECT_EQ(app->lastMouseY, 330);
    // The next right drag measures from the middle button's release.
    app->mouseDragged(312, 331, 2);
    EXPECT_EQ(view().center, start + ofVec2f(2, 1));
}

TEST_F(ShellTest, LeftButtonIsTouchZeroForTheDetector) {
    const ofVec2f start = view().center;
    app->mousePressed(100, 200, 0);
    app->mouseDragged(102, 201, 0);  // within the 5 px threshold
    app->mouseDragged(120, 200, 0);
    app->mouseReleased(121, 199, 0);
    const std::vector<std::string> expected = {"touch 100,200", "drag 120,200", "release 121,199"};
    EXPECT_EQ(app->gestures, expected);
    EXPECT_EQ(view().center, start);
    EXPECT_EQ(app->lastMouseX, 121);
}

// One notch zooms by 1.1, a fraction of a notch by that power of it, and the
// events of one frame one after another; the world point under the toolkit's
// pointer stays there. Any mouse and either wheel zoom alike.
TEST_F(ShellTest, WheelZoomsByATenthANotchAboutThePointer) {
    struct Case {
        const char* what;
        std::vector<float> notches;  // the events of one frame
        double factor;
    };
    const Case cases[] = {
        {"a notch in", {1}, 1.1},
        {"a notch out", {-1}, 1 / 1.1},
        {"a fraction", {0.25f}, std::pow(1.1, 0.25)},
        {"a fraction out", {-0.5f}, std::pow(1.1, -0.5)},
        {"several in one frame", {1, 1, 0.5f}, std::pow(1.1, 2.5)},
        {"in and out", {2, -1}, 1.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app = std::make_unique<RecordingApp>();
        app->setup();
        ofAppStateSetMouse(300, 500);
        const float before = view().targetScale;
        const ofVec2f worldUnderPointer = (ofVec2f(300, 500) - view().center) / before;
        for (std::size_t i = 0; i < c.notches.size(); ++i) {
            ofxManyMouse::queueScroll(int(i % 2), int(i % 2), c.notches[i]);
        }
        app->poll();
        EXPECT_NEAR(view().targetScale / before, c.factor, 1e-3);
        const ofVec2f shown = view().center + worldUnderPointer * view().targetScale;
        EXPECT_NEAR(shown.x, 300, 0.05);
        EXPECT_NEAR(shown.y, 500, 0.05);
    }
}

TEST_F(ShellTest, HugeWheelStepsCannotCollapseTheView) {
    ofAppStateSetMouse(10, 10);
    const float before = view().targetScale;
    app->mouseScroll(0, 0, -1e6f);  // a factor that rounds to 0
    app->mouseScroll(0, 0, std::nanf(""));
    EXPECT_EQ(view().targetScale, before);
}

// From the start view twelve notches in reach the zoomed-in level and ten out
// the zoomed-out one, and one fewer does not.
TEST_F(ShellTest, AboutTenNotchesLeadFromTheStartViewToEitherEnd) {
    auto levelAfter = [&](int notches) {
        // Each from the start view: the last one's saved view is not read.
        app.reset();
        std::filesystem::remove(path("orbiloom.dat"));
        app = std::make_unique<RecordingApp>();
        app->setup();
        ofAppStateSetMouse(640, 360);
        for (int i = 0; i < std::abs(notches); ++i) app->mouseScroll(0, 0, notches > 0 ? 1 : -1);
        Orbiloom::tView.scale = Orbiloom::tView.targetScale;
        app->scene.updateZoomLevels();
        EXPECT_NEAR(Orbiloom::tView.scale, 0.3 * std::pow(1.1, notches), 1e-3) << notches;
        return Orbiloom::getZoomLevel();
    };
    EXPECT_EQ(levelAfter(11), 1);
    EXPECT_EQ(levelAfter(12), 0);
    EXPECT_EQ(levelAfter(-9), 1);
    EXPECT_EQ(levelAfter(-10), 2);
}

TEST_F(ShellTest, AnyKeySavesAndEndingSavesOnceMore) {
    const std::string scene = path("orbiloom.dat");
    ASSERT_FALSE(std::filesystem::exists(scene));
    app->keyPressed(0xF001);  // a function key
    ASSERT_TRUE(std::filesystem::exists(scene));
    std::filesystem::remove(scene);
    app->keyPressed(OF_KEY_F11);  // fullscreen (no window here) saves like any key
    ASSERT_TRUE(std::filesystem::exists(scene));
    // Without a window there is nothing to remember about it.
    EXPECT_FALSE(std::filesystem::exists(path("window.xml")));
    std::filesystem::remove(scene);
    app.reset();
    EXPECT_TRUE(std::filesystem::exists(scene));
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, and the key saves after that.
TEST_F(ShellTest, UndoAndRedoKeysStepTheHistoryAndSave) {
    auto spheresInFile = [this] {
        std::string text;
        ofReadFile(path("orbiloom.dat"), text);
        std::size_t n = 0;
        for (std::size_t at = text.find("<sphere>"); at != std::string::npos;
             at = text.find("<sphere>", at + 1)) {
            ++n;
        }
        return n;
    };
    SampleSelectorEventArgs args;
    args.sample = 3;
    args.position = ofVec2f(640, 360);
    app->scene.onSampleSelected(args);  // a sphere made with the selector
    struct Press {
        int key, modifiers;
        std::size_t spheres;
    };
    const int ctrl = OF_KEY_MOD_CONTROL, shift = OF_KEY_MOD_SHIFT;
    for (Press p : {Press{'z', 0, 1}, Press{'z', ctrl, 0}, Press{'z', ctrl | shift, 1},
                    Press{'z', ctrl, 0}, Press{'y', ctrl, 1}, Press{'y', 0, 1}}) {
        SCOPED_TRACE(std::to_string(p.key) + " with modifiers " + std::to_string(p.modifiers));
        ofAppStateSetKeyModifiers(p.modifiers);
        app->keyPressed(p.key);
        EXPECT_EQ(app->scene.spheres.size(), p.spheres);
        EXPECT_EQ(spheresInFile(), p.spheres);
    }
    ofAppStateSetKeyModifiers(0);
}

// A held key acts on its first press only: the keyboard's repeats neither undo
// again nor toggle the help back. They still save, at most once a second.
TEST_F(ShellTest, AHeldKeyActsOnceAndItsRepeatsSaveAtMostOnceASecond) {
    ofTestSetElapsedTimeMillis(10000);
    const std::string scene = path("orbiloom.dat");
    SampleSelectorEventArgs args;
    args.sample = 1;
    args.position = ofVec2f(640, 360);
    app->scene.onSampleSelected(args);
    app->scene.onSampleSelected(args);
    press('z', OF_KEY_MOD_CONTROL, false);
    EXPECT_EQ(app->scene.spheres.size(), 1u);
    for (int i = 0; i < 5; ++i) press('z', OF_KEY_MOD_CONTROL, true);
    EXPECT_EQ(app->scene.spheres.size(), 1u) << "repeats undid more";

    const bool helpOpen = app->scene.infoScreen.isOpen;
    press(OF_KEY_F1, 0, false);
    EXPECT_NE(app->scene.infoScreen.isOpen, helpOpen);
    press(OF_KEY_F1, 0, true);
    EXPECT_NE(app->scene.infoScreen.isOpen, helpOpen) << "a repeat toggled the help back";

    // Saves: the press saved; repeats within the second do not, the first after it does.
    std::filesystem::remove(scene);
    ofTestAdvanceMillis(999);
    press('x', 0, true);
    EXPECT_FALSE(std::filesystem::exists(scene));
    ofTestAdvanceMillis(1);
    press('x', 0, true);
    EXPECT_TRUE(std::filesystem::exists(scene));
    std::filesystem::remove(scene);
    press('x', 0, false);
    EXPECT_TRUE(std::filesystem::exists(scene)) << "a new press always saves";
    ofTestUseRealClock();
}

// + (or =, or the keypad's) and - step the tempo a whole BPM whatever Shift
// or AltGr a layout needs to type them (US: + is Shift and =), by a tenth
// with Ctrl, and run on while held; T and G act once per press.
TEST_F(ShellTest, TempoKeysStepRunOnAndToggle) {
    const Tempo& tempo = MusicClock::tempo();
    ASSERT_FALSE(tempo.isSet());
    press('+', 0, false);
    EXPECT_EQ(tempo.bpm(), 84);
    for (int i = 0; i < 3; ++i) press('=', 0, true);
    EXPECT_EQ(tempo.bpm(), 87) << "a held + runs on";
    const int shift = OF_KEY_MOD_SHIFT, ctrl = OF_KEY_MOD_CONTROL, altGr = OF_KEY_MOD_ALT;
    struct Step {
        int key, mods;
        double bpm;
    };
    for (Step s : {Step{'=', shift, 88},  // + on a US keyboard
                   Step{'+', shift, 89}, Step{'+', altGr, 90}, Step{'-', shift, 89},
                   Step{OF_KEY_KP_PLUS, shift, 90}, Step{'=', ctrl | shift, 90.1},
                   Step{OF_KEY_KP_PLUS, ctrl, 90.2}, Step{'-', ctrl, 90.1}}) {
        press(s.key, s.mods, false);
        EXPECT_DOUBLE_EQ(tempo.bpm(), s.bpm) << "key " << s.key << " mods " << s.mods;
    }
    press('-', 0, false);
    press(OF_KEY_KP_MINUS, 0, true);
    EXPECT_EQ(tempo.bpm(), 89) << "down to the next whole BPM, then one more";

    press('g', 0, false);
    EXPECT_TRUE(tempo.snaps());
    press('g', 0, true);
    EXPECT_TRUE(tempo.snaps()) << "a repeat toggled the grid back";
    press('G', OF_KEY_MOD_SHIFT, false);
    EXPECT_FALSE(tempo.snaps());
}

// F1, ?, and Shift+/ bring the help back after it was sent away, and send an
// open one away again.
TEST_F(ShellTest, HelpKeysBringTheHelpBackAtAnyTime) {
    InfoScreen& help = app->scene.infoScreen;
    app->scene.onTouch(ofVec2f(100, 100));
    app->scene.onRelease(ofVec2f(100, 100));
    ASSERT_FALSE(help.isOpen);
    // Long after the strip faded.
    help.alpha = help.targetAlpha = 0;
    struct Key {
        int key, mods;
    };
    for (Key k : {Key{OF_KEY_F1, 0}, Key{'?', OF_KEY_MOD_SHIFT}, Key{'/', OF_KEY_MOD_SHIFT}}) {
        SCOPED_TRACE(k.key);
        ofAppStateSetKeyModifiers(k.mods);
        app->keyPressed(k.key);
        EXPECT_TRUE(help.isOpen);
        EXPECT_EQ(help.targetAlpha, 255);
        EXPECT_EQ(help.targetY, help.height);
        app->keyPressed(k.key);
        EXPECT_FALSE(help.isOpen);
        ofAppStateSetKeyModifiers(0);
    }
    // Plain / is no help key.
    app->keyPressed('/');
    EXPECT_FALSE(help.isOpen);
}

// A failed save says why once and keeps the red mark until a save succeeds.
TEST_F(ShellTest, AFailedSaveIsToldAndMarkedUntilASaveSucceeds) {
    app->keyPressed('x');
    ASSERT_FALSE(app->marks.notSaved);
    // The scene's place becomes a folder: no file can be renamed over it.
    const std::string scene = path("orbiloom.dat");
    std::filesystem::remove(scene);
    std::filesystem::create_directory(scene);
    std::filesystem::create_directory(scene + "/keep");
    const std::size_t before = app->notice.lines.size();
    app->keyPressed('x');
    EXPECT_TRUE(app->marks.notSaved);
    ASSERT_EQ(app->notice.lines.size(), before + 1);
    EXPECT_EQ(app->notice.lines.back().text.rfind("Scene not saved: ", 0), 0u)
        << app->notice.lines.back().text;
    EXPECT_GT(app->notice.lines.back().text.size(), std::string("Scene not saved: ").size());
    app->keyPressed('x');
    EXPECT_EQ(app->notice.lines.size(), before + 1) << "the same failure is told once";
    std::filesystem::remove_all(scene);
    app->keyPressed('x');
    EXPECT_FALSE(app->marks.notSaved);
    EXPECT_TRUE(std::filesystem::is_regular_file(scene));
}
