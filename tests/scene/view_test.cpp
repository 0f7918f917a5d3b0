/*
 * Checks the zoom-and-pan view kept in the class-wide tView. Its target is held as two anchors,
 * center and left, whose distance on one row is the target scale and whose center is the target
 * translation. onZoom, onPan and calcTranstormation move these anchors and apply the bounds rule,
 * and the shown translation and scale ease toward them on update. The window-to-world mappings use
 * only the shown values, and home sets targets that frame every sphere.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

TangibleView& view() {
    return Orbiloom::tView;
}

// Run after each change: left on center's row, their distance equal to the target scale, and the
// target translation equal to center.
void expectLevelAnchors() {
    EXPECT_EQ(view().left.y, view().center.y);
    EXPECT_FLOAT_EQ(view().targetScale, view().center.distance(view().left));
    EXPECT_EQ(view().targetTranslation, view().center);
}

// The anchors are floats of a few hundred pixels, so the world point under a
// zoom centre is kept to a small fraction of a pixel, not exactly.
void expectStillUnder(ofVec2f windowPoint, ofVec2f world) {
    // A world point w shows at center + w * targetScale, so this is where the target view will
    // draw it.
    const ofVec2f shown = view().center + world * view().targetScale;
    EXPECT_NEAR(shown.x, windowPoint.x, 0.02);
    EXPECT_NEAR(shown.y, windowPoint.y, 0.02);
}

}  // namespace

TEST_F(SceneTest, StartViewZoomsToThreeTenthsAboutTheWindowCentre) {
    // Zooming to 0.3 about the window centre (640, 360) gives center 640 * 0.7 = 448 and 360 * 0.7
    // = 252, so world (640, 360) still lands on the window centre.
    EXPECT_NEAR(view().center.x, 448, 1e-3);
    EXPECT_NEAR(view().center.y, 252, 1e-3);
    EXPECT_NEAR(view().left.x, 448.3f, 1e-3);
    EXPECT_EQ(view().left.y, view().center.y);
    EXPECT_NEAR(view().targetScale, 0.3f, 1e-4);
    EXPECT_EQ(view().translation, ofVec2f(0, 0));
    EXPECT_EQ(view().scale, 1);
    EXPECT_EQ(view().minScale, 0.1f);
    EXPECT_EQ(view().maxScale, 2.0f);
    EXPECT_TRUE(view().useBounds);
    EXPECT_EQ(Orbiloom::getZoomLevel(), 1);

    // The canvas eases from scale 1 into 0.3: 7 % of the remaining way a frame.
    scene->update();
    // After one update: scale 1 - 0.7 * 0.07 = 0.951 and translation x 448 * 0.07 = 31.36.
    EXPECT_NEAR(view().scale, 1 - 0.7f * 0.07f, 1e-5);
    EXPECT_NEAR(view().translation.x, 448 * 0.07f, 1e-3);
    for (int i = 0; i < 200; ++i) scene->update();
    EXPECT_NEAR(view().scale, 0.3f, 1e-4);
    EXPECT_NEAR(view().translation.y, 252, 1e-2);
}

TEST_F(SceneTest, ScrollStepKeepsThePointUnderTheCentreInPlace) {
    const ofVec2f p(640, 360);
    const ofVec2f worldBefore = (p - view().center) / view().targetScale;
    scene->onZoom(p, 1.005f);
    EXPECT_NEAR(view().targetScale, 0.3f * 1.005f, 1e-4);
    expectStillUnder(p, worldBefore);
    expectLevelAnchors();

    // Zooming out about an off-centre point: the same rule, the other branch.
    const ofVec2f q(100, 600);
    const ofVec2f underQ = (q - view().center) / view().targetScale;
    scene->onZoom(q, 0.8f);
    expectStillUnder(q, underQ);
    expectLevelAnchors();
}

struct ZoomCase {
    float startScale;
    float factor;
    bool accepted;
};

TEST_F(SceneTest, ZoomLimitsLookAtTheTargetScaleBeforeTheStep) {
    // Limits are checked against the target scale before the step: at 0.1 only growth is taken, at
    // 2.0 only shrinking, and 0.1004 may still shrink. Zero, negative, non-finite and tiny factors
    // are refused, as is shrinking from 0.05, already below the minimum.
    const ZoomCase cases[] = {
        {0.1f, 0.995f, false},   {0.1f, 1.005f, true},    {2.0f, 1.005f, false},
        {2.0f, 0.995f, true},    {0.1004f, 0.995f, true}, {0.05f, 0.9f, false},
        {1.0f, 0.0f, false},     {1.0f, -2.0f, false},    {1.0f, NAN, false},
        {1.0f, INFINITY, false}, {1.0f, 1e-8f, false},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startScale << " x " << c.factor);
        // Off so showView keeps the anchors where set, whatever the scale.
        view().useBounds = false;
        showView(c.startScale, 0, 0);
        const ofVec2f center = view().center, left = view().left;
        scene->onZoom(ofVec2f(300, 200), c.factor);
        if (c.accepted) {
            EXPECT_NEAR(view().targetScale, c.startScale * c.factor, 1e-5);
        } else {
            EXPECT_EQ(view().center, center);
            EXPECT_EQ(view().left, left);
        }
        expectLevelAnchors();
    }
}

TEST_F(SceneTest, ZoomStepMayEndBeyondTheLimitButNotGoFurther) {
    view().useBounds = false;
    showView(0.1004f, 0, 0);
    scene->onZoom(ofVec2f(640, 360), 0.995f);
    const float below = view().targetScale;
    // 0.1004 * 0.995 = 0.0999, already under minScale 0.1; the next shrink leaves the target
    // unchanged, but growth is still taken.
    EXPECT_NEAR(below, 0.0999f, 1e-5);
    scene->onZoom(ofVec2f(640, 360), 0.995f);
    EXPECT_EQ(view().targetScale, below);
    scene->onZoom(ofVec2f(640, 360), 1.005f);
    EXPECT_GT(view().targetScale, below);
}

TEST_F(SceneTest, FactorOneStillAppliesTheBoundsRule) {
    view().useBounds = true;
    // At scale 1 the bounds edges lie 15000 px from center, so here the left edge shows at -10000
    // and needs no push.
    view().center.set(5000, 360);
    view().left.set(5001, 360);
    scene->onZoom(ofVec2f(640, 360), 1.0f);
    EXPECT_FLOAT_EQ(view().center.x, 5000);
    // Now the left bounds edge would show at x 100: pushed back to 0.
    view().center.set(15100, 360);
    view().left.set(15101, 360);
    scene->onZoom(ofVec2f(640, 360), 1.0f);
    EXPECT_FLOAT_EQ(view().center.x, 15000);
    expectLevelAnchors();
}

struct PanCase {
    const char* name;
    ofVec2f startCenter;  // at scale 0.5 the bounds edges lie 7500 px from the centre
    ofVec2f delta;
    ofVec2f expectedCenter;
};

TEST_F(SceneTest, PanIsCorrectedOnlyWhenAnEdgeComesInside) {
    // An edge exactly on the window edge is left alone: 7480 + 20 puts the left edge at 0, while
    // 7500 + 20 would put it at 20 and is pushed back to 7500. Right and bottom work alike against
    // 1280 and 720.
    const PanCase cases[] = {
        {"left edge lands on 0", {7480, 360}, {20, 0}, {7500, 360}},
        {"left edge would be at 20", {7500, 360}, {20, 0}, {7500, 360}},
        {"right edge lands on the width", {-6240, 360}, {20, 0}, {-6220, 360}},
        {"right edge would be 20 inside", {-6220, 360}, {-20, 0}, {-6220, 360}},
        {"top edge would be at 20", {640, 7500}, {0, 20}, {640, 7500}},
        {"bottom edge would be 20 inside", {640, -6780}, {0, -20}, {640, -6780}},
        {"free pan", {640, 360}, {-30, 45}, {610, 405}},
    };
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Bounds are off while the case is set up so its start center is kept, then on for the pan
        // itself.
        view().useBounds = false;
        showView(0.5f, c.startCenter.x, c.startCenter.y);
        view().useBounds = true;
        scene->onPan(c.delta);
        EXPECT_FLOAT_EQ(view().center.x, c.expectedCenter.x);
        EXPECT_FLOAT_EQ(view().center.y, c.expectedCenter.y);
        EXPECT_FLOAT_EQ(view().targetScale, 0.5f);
        expectLevelAnchors();
    }
}

TEST_F(SceneTest, NarrowBoundsGetBothCorrectionsAdded) {
    view().bounds.set(0, 0, 100, 100);
    view().center.set(10, 10);
    view().left.set(11, 10);
    view().calcTranstormation();
    // Left moves it by -10 and right by 1280 - 110, both measured before moving.
    EXPECT_FLOAT_EQ(view().center.x, 1170);
    // Likewise in y: 10 - 10 + (720 - 110) = 610; left moves with center, keeping scale 1.
    EXPECT_FLOAT_EQ(view().center.y, 610);
    EXPECT_FLOAT_EQ(view().left.x, 1171);
    EXPECT_FLOAT_EQ(view().targetScale, 1);
    expectLevelAnchors();
}

TEST_F(SceneTest, NonFinitePanIsIgnored) {
    const ofVec2f center = view().center;
    // A NaN or infinite component in either axis leaves center where it was.
    scene->onPan(ofVec2f(NAN, 3));
    scene->onPan(ofVec2f(2, INFINITY));
    EXPECT_EQ(view().center, center);
}

TEST_F(SceneTest, MappingsUseTheCurrentValues) {
    view().translation.set(100, 50);
    view().scale = 0.5f;
    view().targetScale = 3;  // the targets must not matter
    view().targetTranslation.set(-999, 999);
    // (300 - 100) / 0.5 = 400 and (250 - 50) / 0.5 = 400 from the shown translation and scale;
    // worldToScreen maps back.
    EXPECT_EQ(view().screenToWorld(ofVec2f(300, 250)), ofVec2f(400, 400));
    EXPECT_EQ(view().worldToScreen(ofVec2f(400, 400)), ofVec2f(300, 250));

    // With scale 0 the point is only shifted by translation, not divided: (300 - 100, 250 - 50).
    view().scale = 0;
    EXPECT_EQ(view().screenToWorld(ofVec2f(300, 250)), ofVec2f(200, 200));
}

// H from a corner zoomed into emptiness: the view eases to show every sphere
// with its balls inside the border band, at the middle level (no closer than
// homeScale); spheres too far apart for that level stay centred at its
// widest; without spheres the start view comes back.
TEST_F(SceneTest, HomeShowsEverySphereAtTheMiddleLevel) {
    struct Case {
        const char* what;
        std::vector<ofVec2f> centres;
        bool allShown;
    };
    const Case cases[] = {
        {"one sphere", {{5000, -3000}}, true},
        {"two spheres", {{-1500, 0}, {1500, 800}}, true},
        {"a sphere with a long ball", {{0, 0}}, true},
        {"too far apart", {{-12000, 0}, {12000, 0}}, false},
        {"none", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Sphere* s : scene->spheres) delete s;
        scene->spheres.clear();
        for (ofVec2f p : c.centres) scene->spheres.push_back(new Sphere(Orbiloom::context, p, 0));
        // This sphere also gets an element reaching 1500 to the right, and its bounds are
        // recomputed so the framing must include it.
        if (std::string(c.what) == "a sphere with a long ball") {
            scene->spheres[0]->addElement(ofVec2f(300 + 1200, 0), 0, 0);
            scene->spheres[0]->updateBounds();
        }
        showView(1.8f, -9000, 9000);
        scene->home();
        EXPECT_NE(view().translation, view().targetTranslation) << "eased, not jumped";
        // Jump the shown view to its targets so the zoom level and worldToScreen reflect where
        // home is heading.
        view().scale = view().targetScale;
        view().translation = view().targetTranslation;
        scene->updateZoomLevels();
        EXPECT_EQ(Orbiloom::getZoomLevel(), 1);
        if (c.centres.empty()) {
            EXPECT_NEAR(view().targetScale, 0.3f, 1e-4);
            EXPECT_NEAR(view().center.x, 448, 1e-2);
            continue;
        }
        EXPECT_LE(view().targetScale, Orbiloom::homeScale + 1e-6f);
        // Union of all sphere bounds, to be centred on the window and kept inside the border band.
        ofVec2f low = scene->spheres[0]->boundsMin, high = scene->spheres[0]->boundsMax;
        for (const Sphere* s : scene->spheres) {
            low.set(std::min(low.x, s->boundsMin.x), std::min(low.y, s->boundsMin.y));
            high.set(std::max(high.x, s->boundsMax.x), std::max(high.y, s->boundsMax.y));
        }
        const ofVec2f a = scene->tView.worldToScreen(low), b = scene->tView.worldToScreen(high);
        const ofVec2f middle = (a + b) * 0.5f;
        EXPECT_NEAR(middle.x, 640, 0.5);
        EXPECT_NEAR(middle.y, 360, 0.5);
        const float band = Orbiloom::screenBorder;
        // For the spread-out case the union is wider than the band allows at the widest
        // middle-level scale, so this is expected false.
        const bool inside = a.x >= band && a.y >= band && b.x <= 1280 - band && b.y <= 720 - band;
        EXPECT_EQ(inside, c.allShown) << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
}
