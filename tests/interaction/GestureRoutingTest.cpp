/*
 * Tests of where the scene sends a single pointer. On empty canvas at level 1 it goes to the
 * sample selector. Elsewhere it pans the shared view or moves a grabbed sphere, and while the info
 * screen is open it goes there. The InteractionTest fixture supplies an identity view, zoom level
 * 1, a clock at 10000 ms and a 500 ms selector opening time. selectorFrame stands in for the
 * scene's per-frame selector update, so tests call it wherever a frame would pass. The later cases
 * follow the selector that a finished selection leaves open, and how it holds back the next drag.
 */
#include "InteractionTestSupport.h"

namespace {

// A touch on empty canvas never grabs a sphere, and only level 1 opens the selector there.
TEST_F(InteractionTest, EmptyCanvasOpensTheSelectorOnlyAtTheMiddleLevel) {
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        Orbiloom::zoomLevel = level;
        scene.isSelecting = false;
        scene.selector.isOpen = false;
        scene.selector.selectedIndex = 3;
        scene.onTouch(ofVec2f(200, 120));
        EXPECT_EQ(scene.grabbedSphere, nullptr);
        EXPECT_EQ(scene.isSelecting, level == 1);
        EXPECT_EQ(scene.selector.isOpen, level == 1);
        if (level == 1) {
            EXPECT_EQ(scene.selector.center, ofVec2f(200, 120));
            EXPECT_EQ(scene.selector.position, ofVec2f(200, 120));
            // Opening resets the sector chosen before (3) to none. It starts the timer at the
            // current clock, 10000 ms, for selectorOpenTime, 500 ms.
            EXPECT_EQ(scene.selector.selectedIndex, -1);
            EXPECT_EQ(scene.selectorTimer.startTime, 10000);
            EXPECT_EQ(scene.selectorTimer.duration, 500);
        }
        // Releasing ends each pass, so the next level starts with the pointer up.
        scene.onRelease(ofVec2f(200, 120));
    }
}

// Panning follows window pixels whatever the scale (2 or 0.25). The centre, left anchor and
// targetTranslation all shift by the drag delta.
TEST_F(InteractionTest, DragOnEmptyCanvasPansOneToOneAtAnyZoom) {
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        Orbiloom::zoomLevel = level;
        setView(ofVec2f(30, 40), level == 0 ? 2.0f : 0.25f);
        ofVec2f center = Orbiloom::tView.center, left = Orbiloom::tView.left;
        scene.onTouch(ofVec2f(500, 300));
        scene.onDrag(ofVec2f(510, 296));
        EXPECT_EQ(Orbiloom::tView.center, center + ofVec2f(10, -4));
        EXPECT_EQ(Orbiloom::tView.left, left + ofVec2f(10, -4));
        EXPECT_EQ(Orbiloom::tView.targetTranslation, center + ofVec2f(10, -4));
        // Each drag adds only the step since previousTouchPosition: (515,296) minus (510,296) is
        // (5,0), so the total becomes (15,-4).
        scene.onDrag(ofVec2f(515, 296));
        EXPECT_EQ(Orbiloom::tView.center, center + ofVec2f(15, -4));
        EXPECT_EQ(scene.previousTouchPosition, ofVec2f(515, 296));
        scene.onRelease(ofVec2f(515, 296));
    }
}

TEST_F(InteractionTest, OpenInfoScreenLeavesTheSceneAloneButTheTouchPosition) {
    Orbiloom::zoomLevel = 1;
    Sphere* s = addSphere(ofVec2f(0, 0));
    // This press and release on the sphere settle any earlier gesture. The grab and reference
    // point set next are planted values, used to show that the open screen leaves them untouched.
    scene.onTouch(ofVec2f(0, 0));
    scene.onRelease(ofVec2f(0, 0));
    scene.grabbedSphere = s;
    scene.previousTouchPosition = ofVec2f(1, 1);
    scene.infoScreen.isOpen = true;
    ofVec2f center = Orbiloom::tView.center;

    scene.onTouch(ofVec2f(700, 400));
    EXPECT_EQ(scene.touchPosition, ofVec2f(700, 400));
    scene.onDrag(ofVec2f(750, 420));
    EXPECT_EQ(scene.touchPosition, ofVec2f(750, 420));
    // Only touchPosition follows the pointer while the screen is open. The release is what closes
    // it.
    scene.onRelease(ofVec2f(760, 430));
    EXPECT_EQ(scene.touchPosition, ofVec2f(760, 430));

    EXPECT_EQ(scene.grabbedSphere, s);
    EXPECT_EQ(scene.previousTouchPosition, ofVec2f(1, 1));
    EXPECT_FALSE(scene.isSelecting);
    EXPECT_EQ(Orbiloom::tView.center, center);
    EXPECT_FALSE(scene.infoScreen.isOpen) << "the release closed the info screen";

    // The next touch on empty canvas reaches the scene at once.
    scene.onTouch(ofVec2f(700, 400));
    EXPECT_EQ(scene.grabbedSphere, nullptr);
    EXPECT_TRUE(scene.isSelecting);
}

TEST_F(InteractionTest, ReleaseAndUndoDragOfAHeldSphere) {
    Sphere* s = addSphere(ofVec2f(0, 0));
    scene.onTouch(ofVec2f(10, 0));
    ASSERT_EQ(scene.grabbedSphere, s);
    // Undo-drag leaves grabbedSphere set. Only the following touch and release clear it.
    scene.onUndoDrag();
    EXPECT_EQ(scene.grabbedSphere, s) << "undo-drag keeps the sphere until the next touch";
    EXPECT_FALSE(scene.isSelecting);
    scene.onTouch(ofVec2f(10, 0));
    scene.onRelease(ofVec2f(10, 0));
    EXPECT_EQ(scene.grabbedSphere, nullptr);
}

TEST_F(InteractionTest, UndoDragEndsThePullOfTheHelpStrip) {
    InfoScreen& info = scene.infoScreen;
    info.setup();
    info.width = 1280;  // as with a 16:9 picture, whether or not one loaded
    // A release while the strip is open closes it. The 200 updates let y settle at closedY before
    // the drag starts.
    info.onRelease(ofVec2f(640, 360));
    for (int frame = 0; frame < 200; ++frame) info.update();
    ASSERT_FLOAT_EQ(info.y, info.closedY);

    // A touch near the top edge of the closed strip starts dragging it.
    scene.onTouch(ofVec2f(640, 20));
    ASSERT_TRUE(info.isDragging);
    scene.onDrag(ofVec2f(640, 300));
    ASSERT_FLOAT_EQ(info.targetY, 340);
    scene.onUndoDrag();  // a second finger went down
    EXPECT_FALSE(info.isDragging);
    EXPECT_FLOAT_EQ(info.targetY, info.closedY);
    EXPECT_FALSE(info.isOpen);

    // The strip slides back and fades as after any close.
    for (int frame = 0; frame < 200; ++frame) info.update();
    EXPECT_FLOAT_EQ(info.y, info.closedY);
    // Moving the clock past six seconds makes the next update set the strip's target alpha to
    // zero.
    ofTestAdvanceMillis(6001);
    info.update();
    EXPECT_FLOAT_EQ(info.targetAlpha, 0);

    // The next gesture reaches the scene.
    scene.onTouch(ofVec2f(640, 400));
    EXPECT_TRUE(scene.isSelecting);
    scene.onRelease(ofVec2f(640, 400));
}

TEST_F(InteractionTest, ReleaseBeforeFullOpeningCreatesNothing) {
    scene.onTouch(ofVec2f(300, 250));
    // At 499 ms, one short of selectorOpenTime, the release creates no sphere. It also stops the
    // timer, leaving a duration of 0.
    ofTestAdvanceMillis(499);
    selectorFrame();
    scene.onRelease(ofVec2f(300, 250));
    EXPECT_TRUE(scene.spheres.empty());
    EXPECT_FALSE(scene.isSelecting);
    EXPECT_EQ(scene.selectorTimer.duration, 0);
}

TEST_F(InteractionTest, SelectionCreatesTheSphereUnderTheRingCentre) {
    // With translation (100,50) and scale 0.5, window (300,250) maps to world (400,400). That is
    // where the new sphere is expected.
    setView(ofVec2f(100, 50), 0.5f);
    scene.onTouch(ofVec2f(300, 250));
    ofTestAdvanceMillis(500);
    // Held back while the selector is open: no pan, no reference advance.
    scene.onDrag(ofVec2f(300, 350));  // straight down: sector 2 of 8
    EXPECT_TRUE(scene.isSelecting);
    EXPECT_EQ(scene.previousTouchPosition, ofVec2f(300, 250));
    EXPECT_EQ(Orbiloom::tView.center, ofVec2f(100, 50));
    selectorFrame();
    ASSERT_EQ(scene.selector.selectedIndex, 2);

    // The sector found by the last update counts, wherever the release is.
    scene.onRelease(ofVec2f(1000, 700));
    ASSERT_EQ(scene.spheres.size(), 1u);
    EXPECT_EQ(scene.spheres[0]->center, ofVec2f(400, 400));
    EXPECT_EQ(scene.spheres[0]->sampleId, 2);
    EXPECT_FALSE(scene.isSelecting);
    EXPECT_TRUE(scene.selector.isOpen) << "a release does not close the selector";
    EXPECT_EQ(scene.selectorTimer.duration, 0);
}

TEST_F(InteractionTest, ReleaseInTheHoleOrOutsideTheRingCreatesNothing) {
    // Two releases, 5 px and 151 px from the ring centre (300,250). Neither produces a sphere.
    for (ofVec2f pointer : {ofVec2f(305, 250), ofVec2f(300, 401)}) {
        scene.onTouch(ofVec2f(300, 250));
        ofTestAdvanceMillis(500);
        scene.onDrag(pointer);
        selectorFrame();
        scene.onRelease(pointer);
    }
    EXPECT_TRUE(scene.spheres.empty());
}

TEST_F(InteractionTest, StrayingWhileOpeningCancelsAndTheDragThenPans) {
    scene.onTouch(ofVec2f(500, 300));
    ofTestAdvanceMillis(100);
    // A 15 px stray still counts as held, so the cancel needs a distance strictly greater than 15.
    scene.onDrag(ofVec2f(515, 300));  // exactly 15 px: kept
    selectorFrame();
    EXPECT_TRUE(scene.selector.isOpen);
    scene.onDrag(ofVec2f(516, 300));  // 16 px: cancelled by the next update
    selectorFrame();
    EXPECT_FALSE(scene.selector.isOpen);

    // The first pan step covers the whole way from the touch-down point.
    ofVec2f center = Orbiloom::tView.center;
    scene.onDrag(ofVec2f(520, 303));
    EXPECT_FALSE(scene.isSelecting);
    // previousTouchPosition was held at the touch-down (500,300), so the first pan step is (20,3).
    EXPECT_EQ(Orbiloom::tView.center, center + ofVec2f(20, 3));
    scene.onRelease(ofVec2f(520, 303));
    EXPECT_TRUE(scene.spheres.empty());
}

TEST_F(InteractionTest, LeftOpenSelectorHoldsBackTheNextSphereDragForOneFrame) {
    // A full selection creates a sphere at the ring centre (300,250) and leaves the selector open.
    scene.onTouch(ofVec2f(300, 250));
    ofTestAdvanceMillis(500);
    scene.onDrag(ofVec2f(400, 250));
    selectorFrame();
    scene.onRelease(ofVec2f(400, 250));
    ASSERT_EQ(scene.spheres.size(), 1u);

    // A zoomed-out touch on the new sphere, far from the old ring centre.
    Orbiloom::zoomLevel = 2;
    scene.onTouch(ofVec2f(300, 400));
    // At level 2 a centre 150 px away is within reach, so the new sphere is grabbed.
    ASSERT_EQ(scene.grabbedSphere, scene.spheres[0]);
    scene.onDrag(ofVec2f(310, 400));
    EXPECT_TRUE(scene.isSelecting);
    EXPECT_EQ(scene.previousTouchPosition, ofVec2f(300, 400));
    selectorFrame();  // idle timer: progress 0, the pointer is far away
    EXPECT_FALSE(scene.selector.isOpen);
    // Once a frame has closed the selector, drags move on again and the reference point advances.
    scene.onDrag(ofVec2f(320, 400));
    EXPECT_FALSE(scene.isSelecting);
    EXPECT_EQ(scene.previousTouchPosition, ofVec2f(320, 400));
}

TEST_F(InteractionTest, LeftOpenSelectorCreatesNoSphereAtAReleaseThatDidNotOpenIt) {
    // A finished selection leaves the selector's isOpen and its sector behind.
    scene.onTouch(ofVec2f(300, 250));
    ofTestAdvanceMillis(500);
    scene.onDrag(ofVec2f(400, 250));
    selectorFrame();
    scene.onRelease(ofVec2f(400, 250));
    ASSERT_EQ(scene.spheres.size(), 1u);
    ASSERT_TRUE(scene.selector.isOpen);

    // A quick flick on empty canvas at the outer levels, all before the next
    // frame's update: the drag is still held back, but nothing is created.
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        Orbiloom::zoomLevel = level;
        // The touch is far from the sphere, so nothing is grabbed. The drag is still held back
        // because isSelecting is set.
        scene.onTouch(ofVec2f(1200, 700));
        ASSERT_EQ(scene.grabbedSphere, nullptr);
        scene.onDrag(ofVec2f(1250, 700));
        EXPECT_TRUE(scene.isSelecting);
        scene.onRelease(ofVec2f(1250, 700));
        EXPECT_EQ(scene.spheres.size(), 1u);
        EXPECT_FALSE(scene.isSelecting);
    }

    // The selector's own next gesture still creates its sphere.
    Orbiloom::zoomLevel = 1;
    // Drags straight down by 100 px, as before, so the new sphere should get sector 2.
    scene.onTouch(ofVec2f(900, 250));
    ofTestAdvanceMillis(500);
    scene.onDrag(ofVec2f(900, 350));
    selectorFrame();
    scene.onRelease(ofVec2f(900, 350));
    ASSERT_EQ(scene.spheres.size(), 2u);
    EXPECT_EQ(scene.spheres[1]->sampleId, 2);
}

}  // namespace
