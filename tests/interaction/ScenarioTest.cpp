#include <gtest/gtest.h>

#include "GestureDetector.h"
#include "Orbiloom.h"
#include "Sphere.h"
#include "SphereElement.h"
#include "TempDataFolder.h"

namespace {

// Hands every gesture to the scene unchanged, as the application does.
class Forwarder : public GestureListener {
public:
    explicit Forwarder(Orbiloom& s) : scene(s) {}
    void onTouch(ofVec2f p) override { scene.onTouch(p); }
    void onDrag(ofVec2f p) override { scene.onDrag(p); }
    void onRelease(ofVec2f p) override { scene.onRelease(p); }
    void onPan(ofVec2f d) override { scene.onPan(d); }
    void onZoom(ofVec2f p, float f) override { scene.onZoom(p, f); }
    void onUndoDrag() override { scene.onUndoDrag(); }

private:
    Orbiloom& scene;
};

// The Overview's mouse story, from the help screen to a removed ball, driven
// through the gesture detector with a set-up scene and a running clock. The
// data folder is an empty temporary one: no scene file, pictures or samples.
class ScenarioTest : public ::testing::Test {
protected:
    TempDataFolder data;
    Orbiloom scene;
    Forwarder forwarder{scene};
    GestureDetector mouse;

    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        ofTestSetElapsedTimeMillis(1000);
        mouse.setup(&forwarder);
        scene.setup();
        scene.selector.numSamples = 8;
        frames(200);  // the start view eases to its zoom
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ofTestAdvanceMillis(16);
            scene.update();
        }
    }
    // A press, moves through the given points (one frame each), and a release.
    void stroke(ofVec2f from, std::initializer_list<ofVec2f> moves, int holdFrames = 0) {
        mouse.onTouch(0, from.x, from.y);
        frames(holdFrames);
        ofVec2f last = from;
        for (ofVec2f p : moves) {
            mouse.onDrag(0, p.x, p.y);
            frames(1);
            last = p;
        }
        mouse.onRelease(0, last.x, last.y);
        frames(1);
    }
    ofVec2f toScreen(ofVec2f w) const { return Orbiloom::tView.worldToScreen(w); }
};

TEST_F(ScenarioTest, HelpThenSelectorThenBallAddedAndRemoved) {
    ASSERT_EQ(Orbiloom::zoomLevel, 1);
    const ofVec2f middle(640, 360);

    // The first click only dismisses the help.
    stroke(middle, {middle + ofVec2f(30, 0)});
    EXPECT_FALSE(scene.infoScreen.isOpen);
    EXPECT_TRUE(scene.spheres.empty());

    // Hold for the opening, move straight down into sector 2, let go.
    stroke(middle, {middle + ofVec2f(0, 8), middle + ofVec2f(0, 100)}, 35);
    ASSERT_EQ(scene.spheres.size(), 1u);
    Sphere* sphere = scene.spheres[0];
    EXPECT_EQ(sphere->sampleId, 2);
    EXPECT_LT(toScreen(sphere->center).distance(middle), 0.5f);

    // Drag out of the rim: a ball appears and stays after the release. The
    // selector left open by the selection swallows the drags until a frame
    // has seen the pointer leave its old centre, hence the extra moves.
    float rimPx = Orbiloom::sphereRadius * Orbiloom::tView.scale;
    ofVec2f out = middle + ofVec2f(rimPx + 40, 0);
    stroke(middle, {middle + ofVec2f(10, 0), middle + ofVec2f(30, 0), out});
    ASSERT_EQ(sphere->elements.size(), 1u);
    EXPECT_EQ(scene.grabbedSphere, nullptr);

    // Drop that ball inside the disc: it is gone after the next update.
    ofVec2f ball = toScreen(sphere->elements[0]->ballEnd);
    stroke(ball, {ball - ofVec2f(10, 0), middle});
    frames(1);
    EXPECT_TRUE(sphere->elements.empty());
}

TEST_F(ScenarioTest, SliderSetZoomedInAndSphereDeletedZoomedOut) {
    const ofVec2f middle(640, 360);
    scene.infoScreen.isOpen = false;
    Sphere* sphere = new Sphere(Orbiloom::context, Orbiloom::tView.screenToWorld(middle), 0);
    scene.spheres.push_back(sphere);
    SphereElement* e = sphere->addElement(sphere->center + ofVec2f(500, 0), 0.0f, 1000);
    ASSERT_NE(e, nullptr);

    // Zoomed in, the knob follows the pointer along its track.
    scene.onZoom(middle, 3.5f);
    frames(200);
    ASSERT_EQ(Orbiloom::zoomLevel, 0);
    float before = e->sliderPercent;
    ofVec2f knob = toScreen(e->sliderPos);
    ofVec2f trackEnd = toScreen(e->sliderEnd);
    stroke(knob, {knob + (trackEnd - knob) * 0.5f, trackEnd});
    EXPECT_GT(e->sliderPercent, before + 0.5f);

    // Zoomed out, the whole sphere follows and dies on the border band.
    scene.onZoom(middle, 0.1f);
    frames(200);
    ASSERT_EQ(Orbiloom::zoomLevel, 2);
    stroke(middle, {middle + ofVec2f(100, 0), ofVec2f(1270, 360)});
    frames(1);
    EXPECT_TRUE(scene.spheres.empty());
    EXPECT_EQ(scene.grabbedSphere, nullptr);
}

}  // namespace
