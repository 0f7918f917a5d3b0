// The ball connections drawn zoomed out: every ordered pair of near balls,
// each line twice, in pair order, with an alpha that fades with distance. The
// sphere's frame must equal one drawn by that rule line by line.
#include <malloc.h>

#include "SphereTestSupport.h"
#include "ofTestSupport.h"

using sphere_test::DataFolderTest;

namespace {

const int W = 1280, H = 720;

class ConnectionsTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofBackground(255, 255, 255);
        // Without sphere pictures and with every flash over, the sphere draws
        // nothing at level 2 but its connections.
        Orbiloom::texSphereOutside.clear();
        Orbiloom::texSphereInside.clear();
        Orbiloom::level2Percent = 0.8f;
    }
    void TearDown() override {
        ofTestDestroyContext();
        DataFolderTest::TearDown();
    }
};

// The rule, one ordered pair after the other.
void drawReference(const Sphere& s, float w2) {
    float span = std::max(s.boundsMax.y - s.boundsMin.y, s.boundsMax.x - s.boundsMin.x) * 0.6f;
    for (const SphereElement* a : s.elements) {
        for (const SphereElement* b : s.elements) {
            if (a == b) continue;
            float d = (a->ballPos - b->ballPos).length();
            if (d >= span) continue;
            ofSetColor(0, 0, 0, static_cast<int>(ofMap(d, 0, span, 200, 0, false) * w2));
            ofLine(a->ballPos.x, a->ballPos.y, 0, b->ballPos.x, b->ballPos.y, 0);
        }
    }
}

}  // namespace

TEST_F(ConnectionsTest, EveryOrderedPairOfNearBallsInOrder) {
    Sphere s(ofVec2f(640, 360), 0);
    ofSeedRandom(11);
    for (int i = 0; i < 12; ++i) {
        float a = ofRandom(0, 6.2831855f);
        s.addElement(s.center + ofVec2f(std::cos(a), std::sin(a)) * ofRandom(400, 700), 0.5f, 0);
    }
    s.updateBounds();
    // Balls scattered so that some pairs lie beyond the span (540 here) and
    // two balls coincide.
    for (SphereElement* e : s.elements) {
        e->ballPos = s.center + ofVec2f(ofRandom(-600, 600), ofRandom(-340, 340));
    }
    s.elements[3]->ballPos = s.elements[4]->ballPos;
    ofTestSetElapsedTimeMillis(5000);

    ofTestBeginFrame();
    s.draw();
    std::vector<unsigned char> drawn = ofTestReadPixels();
    ofTestBeginFrame();
    drawReference(s, Orbiloom::level2Percent);
    std::vector<unsigned char> expected = ofTestReadPixels();

    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0, dark = 0;
    for (std::size_t i = 0; i < drawn.size(); i += 4) {
        differing += drawn[i] != expected[i];
        dark += expected[i] < 200;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 500);  // the lines are there to compare
}

// A sphere of thousands of balls: the scratch for its connections grows with
// the balls, not with their pairs (a pair table would take gigabytes for tens
// of thousands of balls at zoom level 2). The scratch is kept for the next
// frame, so what it holds shows in the heap after the drawing.
TEST_F(ConnectionsTest, ScratchGrowsWithTheBallsNotWithTheirPairs) {
    const int balls = 6000;
    Sphere s(ofVec2f(640, 360), 0);
    for (int i = 0; i < balls; ++i) s.addElement(ofVec2f(1000, 360), 0.5f, 0);
    s.updateBounds();
    // Far apart, so that no pair is near enough for a line, and the balls
    // themselves not drawn: the drawing is the walk over the pairs alone.
    for (int i = 0; i < balls; ++i) {
        s.elements[i]->ballPos.set(640 + 1000.0f * i, 360);
        s.elements[i]->active = false;
    }
    ofTestBeginFrame();
    struct mallinfo2 before = mallinfo2();
    s.draw();
    struct mallinfo2 after = mallinfo2();
    auto inUse = [](const struct mallinfo2& m) { return m.uordblks + m.hblkhd; };
    EXPECT_LT(inUse(after), inUse(before) + 64 * balls) << "bytes kept after drawing";
}
