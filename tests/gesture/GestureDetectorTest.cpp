/*
 * Unit tests of GestureDetector, driven through raw per-id touch, drag and release calls. They
 * check both the callbacks it sends to a listener and its public state fields. Each test sets the
 * detector up with a Recorder, whose calls list keeps every callback as text in arrival order, so
 * a whole sequence is checked with one vector comparison. The cases cover the drag threshold and
 * its latch, the switch from one finger to two, zoom and pan reports, and events whose id matches
 * no current touch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GestureDetector.h"

namespace {

// Records every callback as one readable line, e.g. "drag 10,0".
class Recorder : public GestureListener {
public:
    // Every callback is added in arrival order. Zoom factors are kept apart so the text lines
    // never need to format them.
    std::vector<std::string> calls;
    std::vector<float> zoomFactors;

    void onTouch(ofVec2f p) override { add("touch", p); }
    void onDrag(ofVec2f p) override { add("drag", p); }
    void onRelease(ofVec2f p) override { add("release", p); }
    void onPan(ofVec2f d) override { add("pan", d); }
    void onZoom(ofVec2f p, float factor) override {
        add("zoom", p);
        zoomFactors.push_back(factor);
    }
    void onUndoDrag() override { calls.push_back("undo"); }

private:
    // Builds "what x,y" with both coordinates passed through fmt.
    void add(const char* what, ofVec2f p) {
        calls.push_back(std::string(what) + " " + fmt(p.x) + "," + fmt(p.y));
    }
    // std::to_string always gives six decimals. Stripping trailing zeros and then a bare dot turns
    // "2.500000" into "2.5", "10.000000" into "10" and "-1.000000" into "-1". Zero goes "0.000000"
    // to "0." to "0".
    static std::string fmt(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

using Calls = std::vector<std::string>;

class GestureDetectorTest : public ::testing::Test {
protected:
    GestureDetector detector;
    Recorder rec;
    // Runs before every test, so each test starts from the detector's start state with rec as its
    // listener.
    void SetUp() override { detector.setup(&rec); }
};

TEST_F(GestureDetectorTest, SetupGivesTheStartValues) {
    // The press first makes touch1 non-null, so the second setup has to clear it for the checks
    // below to pass.
    detector.onTouch(0, 1, 1);
    detector.setup(&rec);
    EXPECT_EQ(detector.touch1, nullptr);
    EXPECT_EQ(detector.touch2, nullptr);
    EXPECT_FALSE(detector.dragging);
    EXPECT_FLOAT_EQ(detector.threshold, 5.0f);
    EXPECT_FLOAT_EQ(detector.previousDistance, 0.0f);
}

TEST_F(GestureDetectorTest, PressAndReleaseInPlaceGiveTouchAndReleaseOnly) {
    detector.onTouch(0, 10, 20);
    detector.onRelease(0, 10, 20);
    EXPECT_EQ(rec.calls, (Calls{"touch 10,20", "release 10,20"}));
    EXPECT_EQ(detector.touch1, nullptr);
}

TEST_F(GestureDetectorTest, DragStartsOnlyBeyondTheThreshold) {
    detector.onTouch(0, 100, 100);
    // A (3,4) offset is exactly the 5.0 threshold. No drag is reported, so dragging needs a
    // distance strictly greater than the threshold.
    detector.onDrag(0, 103, 104);  // exactly 5.0 away
    EXPECT_EQ(rec.calls, (Calls{"touch 100,100"}));
    detector.onDrag(0, 105.01f, 100);  // 5.01 away
    ASSERT_EQ(rec.calls.size(), 2u);
    // This is a prefix test. 105.01f prints as float rounding digits after "105.01", so no exact
    // string is compared.
    EXPECT_EQ(rec.calls[1].rfind("drag 105.01", 0), 0u) << rec.calls[1];
    EXPECT_TRUE(detector.dragging);
    // Latched: coming back near the press point still drags.
    detector.onDrag(0, 101, 100);
    EXPECT_EQ(rec.calls.back(), "drag 101,100");
}

TEST_F(GestureDetectorTest, ReleaseReportsTheReleaseEventPosition) {
    detector.onTouch(0, 0, 0);
    detector.onDrag(0, 20, 0);
    detector.onRelease(0, 35, 7);
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0", "drag 20,0", "release 35,7"}));
    EXPECT_FALSE(detector.dragging);
}

// Once a drag has been reported, a second finger sends an undo instead of a release.
TEST_F(GestureDetectorTest, SecondFingerUndoesAStartedDrag) {
    detector.onTouch(0, 0, 0);
    detector.onDrag(0, 20, 0);
    detector.onTouch(1, 100, 0);
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0", "drag 20,0", "undo"}));
    EXPECT_FALSE(detector.dragging);
}

// Before any drag, the second finger ends the one-finger gesture with a release at the last moved
// position (3,0), not at the press point.
TEST_F(GestureDetectorTest, SecondFingerBeforeADragReleasesAtTheFirstFinger) {
    detector.onTouch(0, 0, 0);
    detector.onDrag(0, 3, 0);  // within the threshold
    detector.onTouch(1, 100, 0);
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0", "release 3,0"}));
}

// A repeated touch-down for an id that is already down sends nothing, and touchStart stays at the
// first press.
TEST_F(GestureDetectorTest, SameIdTouchDownWhilePressedChangesNothing) {
    detector.onTouch(0, 0, 0);
    detector.onTouch(0, 50, 50);
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0"}));
    EXPECT_EQ(detector.touch2, nullptr);
    EXPECT_EQ(detector.touchStart, ofVec2f(0, 0));
}

TEST_F(GestureDetectorTest, TwoFingersReportZoomBeforePan) {
    detector.onTouch(0, 0, 0);
    detector.onTouch(1, 100, 0);
    rec.calls.clear();
    detector.onDrag(1, 110, 0);
    // The centre moves from (50,0) to (55,0), so the pan delta is (5,0). The zoom is reported at
    // the new centre.
    EXPECT_EQ(rec.calls, (Calls{"zoom 55,0", "pan 5,0"}));
    ASSERT_EQ(rec.zoomFactors.size(), 1u);
    // Finger distance includes the id difference: sqrt(110^2+1)/sqrt(100^2+1).
    EXPECT_NEAR(rec.zoomFactors[0], std::sqrt(12101.0) / std::sqrt(10001.0), 1e-6);
    // After a reported zoom, the reference distance becomes the new finger distance.
    EXPECT_NEAR(detector.previousDistance, std::sqrt(12101.0), 1e-3);
}

TEST_F(GestureDetectorTest, CloseFingersPanOnlyAndKeepTheZoomReference) {
    detector.onTouch(0, 0, 0);
    detector.onTouch(1, 4, 0);
    rec.calls.clear();
    detector.onDrag(1, 5, 0);  // finger distance sqrt(26) > 5: zoom
    detector.onDrag(1, 3, 0);  // sqrt(10) <= 5: pan only
    // Centres go (2,0) to (2.5,0) to (1.5,0), which gives pans of 0.5 and -1.
    EXPECT_EQ(rec.calls, (Calls{"zoom 2.5,0", "pan 0.5,0", "pan -1,0"}));
    // The next ratio compares with the distance of the last reported zoom.
    detector.onDrag(1, 10, 0);
    ASSERT_EQ(rec.zoomFactors.size(), 2u);
    // Finger 1 at (10,0) gives a distance of sqrt(10²+1) = sqrt(101). It is divided by sqrt(26)
    // from the zoom at the first drag, not by sqrt(10).
    EXPECT_NEAR(rec.zoomFactors[1], std::sqrt(101.0) / std::sqrt(26.0), 1e-5);
}

TEST_F(GestureDetectorTest, PanIsReportedEvenWhenZero) {
    detector.onTouch(0, 0, 0);
    detector.onTouch(1, 2, 0);
    rec.calls.clear();
    // Id 7 moves neither finger. The pan is still sent as (0,0), and there is no zoom because
    // sqrt(2²+1) = sqrt(5) is not above 5.
    detector.onDrag(7, 50, 50);  // unknown id: positions unchanged
    EXPECT_EQ(rec.calls, (Calls{"pan 0,0"}));
}

TEST_F(GestureDetectorTest, ThirdTouchResetsTheReferences) {
    detector.onTouch(0, 0, 0);
    detector.onTouch(1, 100, 0);
    // Fingers brought close together: no zoom, the reference stays at 100.
    detector.onDrag(1, 4, 0);
    // The third touch is not stored, but it recomputes the references from the two current
    // fingers: centre (2,0) and distance sqrt(4²+1) = sqrt(17).
    detector.onTouch(2, 500, 500);
    EXPECT_EQ(detector.touch2->z, 1.0f) << "no third touch is recorded";
    EXPECT_EQ(detector.center, ofVec2f(2, 0));
    EXPECT_EQ(detector.previousCenter, ofVec2f(2, 0));
    EXPECT_NEAR(detector.previousDistance, std::sqrt(17.0f), 1e-5);
    rec.calls.clear();
    detector.onDrag(1, 6, 0);
    // Finger 1 at (6,0) moves the centre from 2 to 3. sqrt(37) is above 5, so the zoom is reported
    // against the reset reference sqrt(17).
    EXPECT_EQ(rec.calls, (Calls{"zoom 3,0", "pan 1,0"}));
    ASSERT_EQ(rec.zoomFactors.size(), 1u);
    EXPECT_NEAR(rec.zoomFactors[0], std::sqrt(37.0) / std::sqrt(17.0), 1e-5);
}

TEST_F(GestureDetectorTest, LiftingEitherFingerEndsTheGestureSilently) {
    for (int lifted : {0, 1}) {
        SCOPED_TRACE(lifted);
        // Resets the detector between loop passes so each pass starts with no touches.
        detector.setup(&rec);
        detector.onTouch(0, 0, 0);
        detector.onTouch(1, 100, 0);
        rec.calls.clear();
        // The lift position does not matter. Either id clears both touches, and no release
        // callback is sent.
        detector.onRelease(lifted, 0, 0);
        EXPECT_EQ(detector.touch1, nullptr);
        EXPECT_EQ(detector.touch2, nullptr);
        // The finger still down is forgotten.
        int other = 1 - lifted;
        detector.onDrag(other, 300, 300);
        detector.onRelease(other, 300, 300);
        EXPECT_TRUE(rec.calls.empty());
        // Only its next touch-down starts a new gesture.
        detector.onTouch(other, 1, 2);
        EXPECT_EQ(rec.calls, (Calls{"touch 1,2"}));
        detector.onRelease(other, 1, 2);
    }
}

// With nothing pressed, drag and release are dropped without any callback.
TEST_F(GestureDetectorTest, EventsThatFitNoTouchAreIgnored) {
    detector.onDrag(0, 10, 10);
    detector.onRelease(0, 10, 10);
    EXPECT_TRUE(rec.calls.empty());

    detector.onTouch(0, 0, 0);
    // A release with an id other than touch1's leaves touch1 pressed and sends nothing.
    detector.onRelease(3, 9, 9);  // another id
    detector.onDrag(3, 9, 9);     // no position change, still within threshold
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0"}));
    EXPECT_NE(detector.touch1, nullptr);

    // While dragging, a move with an unknown id repeats the unchanged position.
    detector.onDrag(0, 10, 0);
    detector.onDrag(3, 99, 99);
    // An unknown id changes no position, but once dragging is latched each move event still
    // reports the current drag position.
    EXPECT_EQ(rec.calls, (Calls{"touch 0,0", "drag 10,0", "drag 10,0"}));
}

}  // namespace
