/*
 * Table-driven tests of which sphere a touch-down grabs at each zoom level, plus one check that
 * the touch is first converted through the current view. Each HitCase builds its spheres and
 * elements with the fixture's addSphere and addElement, touches once, and compares grabbedSphere
 * with the sphere at the expected index. With the fixture's sphereRadius 300, ballRadius 50 and
 * grabDistanceMultiply 2.5, the edges tested are a centre under 300 at level 1, a ball under 125
 * at level 1, a centre under 750 at level 2 and a knob under 125 at level 0. In each case the
 * boundary value itself misses.
 */
#include <ostream>
#include <string>
#include <vector>

#include "InteractionTestSupport.h"

namespace {

// A slider knob position and the two ends of a ball track, in world units.
struct ElementSpec {
    ofVec2f trackStart, trackEnd, knob;
};
struct SphereSpec {
    ofVec2f center;
    std::vector<ElementSpec> elements;
};
struct HitCase {
    std::string name;
    int level;
    // Spheres are added in this order, so expected indexes refer to it.
    std::vector<SphereSpec> spheres;
    ofVec2f touch;  // world units = window px with the identity view
    int expected;   // index in the list, -1 for none
};

// Makes gtest print a failing parameter by its name instead of raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

// Places every unused part of an element far from all touches and centres.
const ofVec2f kFar(5000, 5000);
// A ball track passing 10 units below the origin, a knob far from everything.
const ElementSpec kBallNearOrigin{{-20, 10}, {20, 10}, kFar};
// An element whose only reachable part is the knob at (x,0); its ball track lies near kFar.
const ElementSpec kKnobAt(float x) {
    return {kFar, kFar + ofVec2f(40, 0), {x, 0}};
}

// Combines the scene fixture with a HitCase parameter for each table row.
class HitTestTable : public InteractionTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTestTable, TouchGrabsTheExpectedSphere) {
    const HitCase& c = GetParam();
    Orbiloom::zoomLevel = c.level;
    for (const SphereSpec& spec : c.spheres) {
        Sphere* s = addSphere(spec.center);
        for (const ElementSpec& e : spec.elements) addElement(s, e.trackStart, e.trackEnd, e.knob);
    }
    scene.onTouch(c.touch);
    // Looks up the expected sphere after all of them have been added, since scene.spheres holds
    // them in table order.
    Sphere* expected = c.expected < 0 ? nullptr : scene.spheres[c.expected];
    EXPECT_EQ(scene.grabbedSphere, expected);
}

// Elements lie far from every centre unless a case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    ByZoomLevel, HitTestTable,
    ::testing::Values(
        HitCase{"Level1CentreTestBeforeBallTest",
                1,
                {{{-2000, 0}, {kBallNearOrigin}}, {{299, 0}, {}}},
                {0, 0},
                1},
        HitCase{"Level1CentreAt299", 1, {{{0, 299}, {}}}, {0, 0}, 0},
        HitCase{"Level1CentreAt300Misses", 1, {{{0, 300}, {}}}, {0, 0}, -1},
        HitCase{
            "Level1At300BallInReach", 1, {{{300, 0}, {{{-20, 100}, {20, 100}, kFar}}}}, {0, 0}, 0},
        HitCase{"Level1At300BallAt125Misses",
                1,
                {{{300, 0}, {{{-20, 125}, {20, 125}, kFar}}}},
                {0, 0},
                -1},
        HitCase{"Level1KnobIsNotReached", 1, {{{2000, 0}, {kKnobAt(5)}}}, {0, 0}, -1},
        HitCase{"Level2NearestCentreWins", 2, {{{500, 0}, {}}, {{0, 400}, {}}}, {0, 0}, 1},
        HitCase{"Level2NearestCentreWinsReversed", 2, {{{0, 400}, {}}, {{500, 0}, {}}}, {0, 0}, 0},
        HitCase{"Level2TieGoesToTheEarlier", 2, {{{0, 400}, {}}, {{400, 0}, {}}}, {0, 0}, 0},
        HitCase{"Level2CentreAt749", 2, {{{749, 0}, {}}}, {0, 0}, 0},
        HitCase{"Level2CentreAt750Misses", 2, {{{750, 0}, {}}}, {0, 0}, -1},
        HitCase{"Level2BallIsNotReached", 2, {{{2000, 0}, {kBallNearOrigin}}}, {0, 0}, -1},
        HitCase{"Level0CentreIsNotReached", 0, {{{0, 0}, {}}}, {0, 0}, -1},
        HitCase{"Level0BallIsNotReached", 0, {{{-2000, 0}, {kBallNearOrigin}}}, {0, 0}, -1},
        HitCase{"Level0KnobInReach", 0, {{{0, 0}, {kKnobAt(120)}}}, {0, 0}, 0},
        HitCase{"Level0KnobAt125Misses", 0, {{{0, 0}, {kKnobAt(125)}}}, {0, 0}, -1},
        HitCase{"Level0FirstMatchOverTheList",
                0,
                {{{3000, 0}, {kKnobAt(120)}}, {{-3000, 0}, {kKnobAt(5)}}},
                {0, 0},
                0}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST_F(InteractionTest, TouchConvertsToWorldWithTheCurrentView) {
    // Window (300, 250) at scale 0.5 and translation (100, 50) is world (400, 400).
    setView(ofVec2f(100, 50), 0.5f);
    Orbiloom::zoomLevel = 2;
    // (400,1140) is 740 world units from the converted touch point (400,400), inside the 750 reach
    // of level 2. Using the raw window point (300,250) instead would give a distance of about 897
    // and no grab.
    Sphere* near = addSphere(ofVec2f(400, 1140));  // 740 world units away
    scene.onTouch(ofVec2f(300, 250));
    EXPECT_EQ(scene.grabbedSphere, near);
    EXPECT_EQ(scene.previousTouchPosition, ofVec2f(300, 250));
}

}  // namespace
