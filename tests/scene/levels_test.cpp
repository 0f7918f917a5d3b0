/*
 * Tests how the scene turns the current scale into a zoom level and fades the three class-wide
 * level weights toward it, at a step scaled by the frame rate. It also checks volumes against
 * drawn distance from the window centre, and what update does to dead spheres and to the circle
 * resolution.
 */
#include "SphereElement.h"
#include "scene_fixture.h"

namespace {

// Calls updateZoomLevels until the level-0 weight reaches 1 and returns the count, or -1 after
// 1000 calls.
int updatesUntilLevel0Full(Orbiloom& scene) {
    for (int n = 1; n <= 1000; ++n) {
        scene.updateZoomLevels();
        if (Orbiloom::level0Percent >= 1) return n;
    }
    return -1;
}

}  // namespace

TEST_F(SceneTest, ZoomLevelFollowsTheCurrentScaleWithStrictThresholds) {
    const struct {
        float scale;
        int level;
    } cases[] = {{0.89f, 1}, {0.91f, 0}, {0.12f, 1}, {0.118f, 2}, {0.05f, 2}, {5.0f, 0}, {0.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Orbiloom::tView.scale = c.scale;
        Orbiloom::tView.targetScale = 0.3f;  // the target must not matter
        scene->updateZoomLevels();
        EXPECT_EQ(Orbiloom::getZoomLevel(), c.level);
    }
}

TEST_F(SceneTest, WeightsFadeInStepsScaledByTheFrameRate) {
    const struct {
        float measuredFps;
        int targetFps;
        int updates;
    } cases[] = {{60, 60, 34}, {30, 60, 17}, {0, 60, 34}, {0, 30, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measuredFps << " measured, " << c.targetFps);
        ofAppStateSetMeasuredFrameRate(c.measuredFps);
        ofSetFrameRate(c.targetFps);
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        Orbiloom::tView.scale = 1.5f;
        EXPECT_EQ(updatesUntilLevel0Full(*scene), c.updates);
        EXPECT_EQ(Orbiloom::level1Percent, 0);
        EXPECT_EQ(Orbiloom::level2Percent, 0);
    }
    ofSetFrameRate(60);
}

TEST_F(SceneTest, LevelChangeReversesWeightsFromWhereTheyAre) {
    Orbiloom::tView.scale = 1.5f;
    for (int i = 0; i < 10; ++i) scene->updateZoomLevels();
    EXPECT_NEAR(Orbiloom::getLevel0Percent(), 0.3f, 1e-5);

    Orbiloom::tView.scale = 0.105f;
    // Four 0.03 steps take level 0 from 0.3 down to 0.18 and level 2 up to 0.12; level 1 was never
    // raised and stays 0.
    for (int i = 0; i < 4; ++i) scene->updateZoomLevels();
    EXPECT_EQ(Orbiloom::getZoomLevel(), 2);
    EXPECT_NEAR(Orbiloom::getLevel0Percent(), 0.18f, 1e-5);
    EXPECT_NEAR(Orbiloom::getLevel2Percent(), 0.12f, 1e-5);
    EXPECT_EQ(Orbiloom::getLevel1Percent(), 0);
}

TEST_F(SceneTest, VolumeFallsWithTheDrawnDistanceFromTheWindowCentre) {
    EXPECT_FLOAT_EQ(Orbiloom::maxCenterSphereDistance, 768);
    // At scale 2 and translation (40, 60) the window centre shows world (300, 150).
    showView(2, 40, 60);
    const struct {
        ofVec2f center;  // world units
        float volume;
    } cases[] = {
        {{300, 150}, 1}, {{300 + 192, 150}, 0.5f}, {{300, 150 - 384}, 0}, {{-900, 150}, 0}};
    for (const auto& c : cases) {
        Sphere* s = new Sphere(Orbiloom::context, c.center, 0);
        s->elements.push_back(
            new SphereElement(Orbiloom::context, c.center, c.center + ofVec2f(400, 0), 0.5f, 0, 0));
        s->elements[0]->volume = 0.77f;
        scene->spheres.push_back(s);
    }
    scene->updateVolumes();
    for (size_t i = 0; i < scene->spheres.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(scene->spheres[i]->elements[0]->volume, cases[i].volume, 1e-5);
    }
}

TEST_F(SceneTest, DeadSpheresAreRemovedBeforeTheNextDraw) {
    for (int i = 0; i < 4; ++i)
        scene->spheres.push_back(new Sphere(Orbiloom::context, ofVec2f(i * 700, 0), i));
    Sphere* survivor = scene->spheres[2];
    Sphere* last = scene->spheres[3];
    scene->spheres[0]->alive = false;
    scene->spheres[1]->alive = false;
    scene->grabbedSphere = scene->spheres[1];
    scene->update();
    ASSERT_EQ(scene->spheres.size(), 2u);
    EXPECT_EQ(scene->spheres[0], survivor);
    EXPECT_EQ(scene->spheres[1], last);
    // Survivors keep their order, and the grabbed pointer is cleared when its sphere was removed.
    EXPECT_EQ(scene->grabbedSphere, nullptr);
}

TEST_F(SceneTest, CircleResolutionFollowsTheZoom) {
    const struct {
        float scale;
        int segments;
    } cases[] = {{0.05f, 64}, {0.1f, 64}, {1.1f, 97}, {2.0f, 128}, {4.0f, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        showView(c.scale, 640, 360);
        Orbiloom::tView.useBounds = false;
        scene->update();
        EXPECT_EQ(ofGetCircleResolution(), c.segments);
    }
}
