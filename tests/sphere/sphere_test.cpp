// Sphere: bounds, hit tests and their ties, gestures by zoom level, removal of
// elements and spheres, and the volume handed to the elements.
#include "SphereTestSupport.h"

using sphere_test::DataFolderTest;

namespace {

// Window = world in these tests; this centre lies mid-window.
const ofVec2f mid(640, 360);

}  // namespace

class SphereTest : public DataFolderTest {};

TEST_F(SphereTest, BoundsFollowTheLongestTrackAndOnlyAtRelease) {
    Sphere s(Orbiloom::context, mid, 0);
    EXPECT_EQ(s.boundsMin, mid - ofVec2f(300, 300));
    EXPECT_EQ(s.boundsMax, mid + ofVec2f(300, 300));
    EXPECT_EQ(s.getElementByBall(mid, 100), nullptr);
    EXPECT_EQ(s.getElementBySlider(mid, 100), nullptr);

    s.addElement(mid + ofVec2f(410, 0), 0, 0);  // ballDistance 120
    s.addElement(mid + ofVec2f(0, 310), 0, 0);  // 80
    EXPECT_EQ(s.boundsMax, mid + ofVec2f(300, 300));
    s.onRelease(mid + ofVec2f(1000, 0));
    EXPECT_EQ(s.boundsMin, mid - ofVec2f(520, 520));
    EXPECT_EQ(s.boundsMax, mid + ofVec2f(520, 520));
}

TEST_F(SphereTest, HitTestsTakeTheNearestAndKeepTheEarlierOnATie) {
    Sphere s(Orbiloom::context, mid, 0);
    SphereElement* right = s.addElement(mid + ofVec2f(310, 0), 0, 0);    // track x 990..1020
    SphereElement* twin = s.addElement(mid + ofVec2f(310, 0), 0, 0);     // the same track
    SphereElement* down = s.addElement(mid + ofVec2f(0, 310), 0.5f, 0);  // y 710..740

    EXPECT_EQ(s.getElementByBall(mid + ofVec2f(420, 0), 2.5f), right);  // tie: first
    EXPECT_EQ(s.getElementByBall(mid + ofVec2f(0, 400), 2.5f), down);
    EXPECT_EQ(s.getElementByBall(mid + ofVec2f(420, 0), 0), nullptr);
    // Reach is strict: 124 beyond the track end is in, 125 is out.
    EXPECT_EQ(s.getElementByBall(mid + ofVec2f(380 + 124, 0), 2.5f), right);
    EXPECT_EQ(s.getElementByBall(mid + ofVec2f(380 + 125, 0), 2.5f), nullptr);

    // Knobs: both right-hand ones at slider 0 (x 20 from the centre).
    EXPECT_EQ(s.getElementBySlider(mid + ofVec2f(20, 0), 2.5f), right);
    EXPECT_EQ(s.getElementBySlider(mid + ofVec2f(0, 152), 2.5f), down);
    (void)twin;
}

TEST_F(SphereTest, TouchGrabsByBallAtLevelOneAndBySliderAtLevelZero) {
    Sphere s(Orbiloom::context, mid, 0);
    SphereElement* e = s.addElement(mid + ofVec2f(310, 0), 0.5f, 0);
    s.onRelease(mid + ofVec2f(1000, 0));

    Orbiloom::zoomLevel = 2;
    s.onTouch(mid + ofVec2f(380, 0));
    EXPECT_EQ(s.grabbedElement, nullptr);

    Orbiloom::zoomLevel = 0;
    s.onTouch(mid + ofVec2f(380, 0));  // at the ball, far from the knob
    EXPECT_EQ(s.grabbedElement, nullptr);
    s.onTouch(mid + ofVec2f(160, 30));
    EXPECT_EQ(s.grabbedElement, e);
    s.onDrag(mid + ofVec2f(285, 0));
    EXPECT_FLOAT_EQ(e->sliderPercent, 1);
    s.onRelease(mid + ofVec2f(285, 0));
    EXPECT_EQ(s.grabbedElement, nullptr);
    EXPECT_FALSE(e->sliderDragged);

    Orbiloom::zoomLevel = 1;
    s.onTouch(mid + ofVec2f(400, 20));
    EXPECT_EQ(s.grabbedElement, e);
}

TEST_F(SphereTest, FirstDragAtLevelOneCreatesAnElementThatFollows) {
    Sphere s(Orbiloom::context, mid, 0);
    ofTestSetElapsedTimeMillis(4321);
    s.onTouch(mid + ofVec2f(320, 0));
    s.onDrag(mid + ofVec2f(320, 0));
    ASSERT_EQ(s.elements.size(), 1u);
    SphereElement* e = s.elements[0];
    EXPECT_EQ(s.grabbedElement, e);
    EXPECT_EQ(e->started, 4321);
    float steps = e->sliderPercent * 36;
    EXPECT_FLOAT_EQ(steps, std::floor(steps + 0.5f));
    EXPECT_GE(e->sliderPercent, 0);
    EXPECT_LT(e->sliderPercent, 1);

    s.onDrag(mid + ofVec2f(0, -450));
    EXPECT_EQ(s.elements.size(), 1u);
    EXPECT_FLOAT_EQ(e->ballDistance, 160);
    EXPECT_NEAR(e->ballEnd.y, mid.y - 460, 1e-3);
    s.onRelease(mid + ofVec2f(0, -450));
    EXPECT_TRUE(e->alive);
    EXPECT_FALSE(e->ballDragged);
    EXPECT_EQ(s.boundsMax, mid + ofVec2f(560, 560));
}

TEST_F(SphereTest, ReleaseInsideTheDiscRemovesTheGrabbedElement) {
    Sphere s(Orbiloom::context, mid, 0);
    SphereElement* keep = s.addElement(mid + ofVec2f(0, 310), 0, 0);
    s.addElement(mid + ofVec2f(310, 0), 0, 0);
    s.onRelease(mid + ofVec2f(1000, 0));

    // Touch the track's inner end from inside the disc, release there: no
    // drag is needed.
    s.onTouch(mid + ofVec2f(260, 0));
    ASSERT_EQ(s.grabbedElement, s.elements[1]);
    s.onRelease(mid + ofVec2f(260, 0));
    EXPECT_FALSE(s.elements[1]->alive);
    s.update();
    ASSERT_EQ(s.elements.size(), 1u);
    EXPECT_EQ(s.elements[0], keep);

    // A drag that starts and ends inside the disc makes a hidden element and
    // removes it again.
    s.onTouch(mid + ofVec2f(-100, 0));
    s.onDrag(mid + ofVec2f(-120, 0));
    ASSERT_EQ(s.elements.size(), 2u);
    EXPECT_FALSE(s.elements[1]->active);
    s.onRelease(mid + ofVec2f(-120, 0));
    s.update();
    EXPECT_EQ(s.elements.size(), 1u);
}

TEST_F(SphereTest, MovingAtLevelTwoKeepsOrDeletesBySpotOfRelease) {
    struct Case {
        ofVec2f release;
        bool dragged, alive;
    } cases[] = {
        {{640, 200}, true, true},   // inside the window
        {{640, 710}, true, false},  // bottom border band
        {{10, 360}, true, false},   // left border band
        {{10, 360}, false, true},   // no drag: a plain touch keeps it
    };
    Orbiloom::zoomLevel = 2;
    for (const Case& k : cases) {
        Sphere s(Orbiloom::context, mid, 0);
        SphereElement* e = s.addElement(mid + ofVec2f(310, 0), 0, 0);
        s.onTouch(mid + ofVec2f(10, 10));
        if (k.dragged) {
            s.onDrag(mid + ofVec2f(10, 10));
            s.onDrag(k.release + ofVec2f(10, 10));
            EXPECT_EQ(s.center, k.release);
            EXPECT_EQ(e->ballEnd, k.release + ofVec2f(380, 0));
            EXPECT_EQ(s.boundsMin, mid - ofVec2f(300, 300));  // not while moving
            s.onUndoDrag();                                   // a move is not undone
            EXPECT_EQ(s.center, k.release);
        }
        s.onRelease(k.release + ofVec2f(10, 10));
        EXPECT_EQ(s.alive, k.alive) << k.release.x << ", " << k.release.y;
        EXPECT_FALSE(s.isDragged);
        EXPECT_EQ(s.boundsMin, s.center - ofVec2f(480, 480));
    }
}

TEST_F(SphereTest, UpdateClearsAMoveWhenTheLevelChanges) {
    Orbiloom::zoomLevel = 2;
    Sphere s(Orbiloom::context, mid, 0);
    s.onDrag(mid + ofVec2f(5, 0));
    s.onDrag(mid + ofVec2f(25, 0));
    EXPECT_EQ(s.center, mid + ofVec2f(20, 0));
    Orbiloom::zoomLevel = 1;
    s.update();
    EXPECT_FALSE(s.isDragged);
    // Back at level 2 the next drag takes a fresh offset.
    Orbiloom::zoomLevel = 2;
    s.onDrag(mid + ofVec2f(100, 0));
    EXPECT_EQ(s.center, mid + ofVec2f(20, 0));
}

TEST_F(SphereTest, OffScreenSphereNeitherAnimatesNorRemovesElements) {
    Sphere s(Orbiloom::context, ofVec2f(5000, 5000), 0);
    SphereElement* e = s.addElement(ofVec2f(5310, 5000), 0, 0);
    s.update();  // still on screen from construction: updates, then looks
    EXPECT_FALSE(s.onScreen);
    ofTestSetElapsedTimeMillis(200);
    e->alive = false;
    ofVec2f ball = e->ballPos;
    s.update();
    ASSERT_EQ(s.elements.size(), 1u);
    EXPECT_EQ(e->ballPos, ball);

    // Moved back on screen: the next update removes the element.
    Orbiloom::zoomLevel = 2;
    s.onDrag(ofVec2f(5000, 5000));
    s.onDrag(mid);
    s.onRelease(mid);
    s.update();
    EXPECT_TRUE(s.onScreen);
    s.update();
    EXPECT_TRUE(s.elements.empty());
}

TEST_F(SphereTest, VolumeReachesEveryElement) {
    Sphere s(Orbiloom::context, mid, 0);
    s.addElement(mid + ofVec2f(310, 0), 0, 0);
    s.addElement(mid + ofVec2f(0, 310), 0, 0);
    s.setVolume(0.25f);
    for (SphereElement* e : s.elements) EXPECT_FLOAT_EQ(e->volume, 0.25f);
}

// The millisecond clock passes the int range after 24.8 days of running;
// timers started before or after that keep measuring.
TEST_F(SphereTest, TimersKeepMeasuringAfterDaysOfRunning) {
    const long long intRange = 1LL << 31;
    struct Case {
        long long start, now;
        float progress;
    } cases[] = {
        {1000, intRange + 5000, 1},              // a grow-in long done
        {intRange - 100, intRange + 100, 0.5f},  // across the int range's end
        {3 * intRange, 3 * intRange + 300, 0.75f},
    };
    for (const Case& c : cases) {
        ofTestSetElapsedTimeMillis(c.start);
        Timer t;
        t.start(400);
        ofTestSetElapsedTimeMillis(c.now);
        EXPECT_FLOAT_EQ(t.getProgress(), c.progress) << c.start << " to " << c.now;
    }
    // A sphere made at start is drawn grown in, not vanished, 30 days on.
    ofTestSetElapsedTimeMillis(0);
    Sphere s(Orbiloom::context, ofVec2f(0, 0), 0);
    ofTestSetElapsedTimeMillis(30LL * 24 * 3600 * 1000);
    EXPECT_FLOAT_EQ(s.growTimer.getProgress(), 1);
}
