#include <memory>
#include <vector>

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

TEST_F(ShellTest, WheelZoomsAboutTheToolkitPointerFromAnyMouse) {
    ofAppStateSetMouse(640, 360);
    const ofVec2f worldUnderPointer = (ofVec2f(640, 360) - view().center) / view().targetScale;
    ofxManyMouse::queueScroll(0, 0, 1);
    app->poll();
    EXPECT_NEAR(view().targetScale, 0.3f * 1.005f, 1e-4);
    // Kept under the pointer to a fraction of a pixel (the anchors are floats).
    const ofVec2f shown = view().center + worldUnderPointer * view().targetScale;
    EXPECT_NEAR(shown.x, 640, 0.02);
    EXPECT_NEAR(shown.y, 360, 0.02);

    // A second mouse and the other wheel zoom the same way, one step per event.
    ofxManyMouse::queueScroll(1, 1, -1);
    ofxManyMouse::queueScroll(1, 0, 3);
    app->poll();
    EXPECT_NEAR(view().targetScale, 0.3f * 1.005f * 0.995f * 1.015f, 1e-4);
}

TEST_F(ShellTest, HugeWheelStepsCannotCollapseTheView) {
    ofAppStateSetMouse(10, 10);
    const float before = view().targetScale;
    app->mouseScroll(0, 0, -200);  // factor 0
    app->mouseScroll(0, 0, -500);  // factor -1.5
    EXPECT_EQ(view().targetScale, before);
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
