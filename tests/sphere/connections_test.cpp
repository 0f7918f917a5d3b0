// The ball connections drawn zoomed out: every ordered pair of near balls,
// each line twice, in pair order, with an alpha that fades with distance. The
// sphere's frame must equal one drawn by that rule line by line. A sphere of
// many balls joins cells of balls instead: its frame must look like the rule's,
// at a cost that does not follow the square of its balls.
#include <malloc.h>

#include <functional>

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

// A sphere at the window centre with balls on tracks around it, each
// somewhere between the rim and its track's end, as a played sphere has them.
void addBallsOnTracks(Sphere& s, int balls, unsigned seed) {
    ofSeedRandom(seed);
    for (int i = 0; i < balls; ++i) {
        float a = ofRandom(0, 6.2831855f);
        ofVec2f dir(std::cos(a), std::sin(a));
        s.addElement(s.center + dir * (300 + 40 * std::floor(ofRandom(2, 16))), 0.5f, 0);
    }
    s.updateBounds();
    for (SphereElement* e : s.elements) {
        e->ballPos = e->ballStart + (e->ballEnd - e->ballStart) * ofRandom(0, 1);
    }
}

// Pixels drawn zoomed out to scale, as the scene draws its spheres.
std::vector<unsigned char> drawZoomedOut(float scale, const std::function<void()>& draw) {
    Orbiloom::tView.scale = scale;
    ofTestBeginFrame();
    ofPushMatrix();
    ofTranslate(W / 2.0f, H / 2.0f);
    ofScale(scale, scale);
    draw();
    ofPopMatrix();
    return ofTestReadPixels();
}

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
    Sphere s(Orbiloom::context, ofVec2f(640, 360), 0);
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
    Sphere s(Orbiloom::context, ofVec2f(640, 360), 0);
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

// Zoomed out, a sphere of more balls than are joined pair by pair looks as the
// rule draws it: the same pixels darkened, by about as much. Checked zoomed
// out, just past the pair-by-pair limit and with a few hundred balls, where
// the rule can still be drawn to compare.
TEST_F(ConnectionsTest, ManyBallsLookAsTheirPairsWouldLook) {
    struct Case {
        int balls;
        float scale;
    };
    const Case cases[] = {{Sphere::maxPairedBalls + 1, 0.1f}, {600, 0.15f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balls);
        Sphere s(Orbiloom::context, ofVec2f(0, 0), 0);
        addBallsOnTracks(s, c.balls, 5);
        for (SphereElement* e : s.elements) e->active = false;  // lines alone
        ofTestSetElapsedTimeMillis(5000);
        std::vector<unsigned char> drawn = drawZoomedOut(c.scale, [&] { s.draw(); });
        std::vector<unsigned char> rule =
            drawZoomedOut(c.scale, [&] { drawReference(s, Orbiloom::level2Percent); });
        long long darkDrawn = 0, darkRule = 0, both = 0, sumDiff = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4) {
            darkDrawn += drawn[i] < 128;
            darkRule += rule[i] < 128;
            both += drawn[i] < 128 && rule[i] < 128;
            sumDiff += std::abs(int(drawn[i]) - int(rule[i]));
        }
        ASSERT_GT(darkRule, 1000);
        EXPECT_GT(both, darkRule * 9 / 10) << darkDrawn << " dark against " << darkRule;
        EXPECT_LT(darkDrawn, darkRule * 11 / 10) << darkDrawn << " dark against " << darkRule;
        // Grey levels differ by little on average over what the rule darkens.
        EXPECT_LT(double(sumDiff) / double(darkRule), 24.0);
    }
}

// A sphere of thousands of balls close together, all of them within reach
// of each other: what it queues for drawing stays small. Pair by pair, 2,000
// balls would queue four million lines (hundreds of megabytes).
TEST_F(ConnectionsTest, ThousandsOfNearBallsQueueFewLines) {
    Sphere s(Orbiloom::context, ofVec2f(0, 0), 0);
    addBallsOnTracks(s, 2000, 9);
    for (SphereElement* e : s.elements) e->active = false;
    Orbiloom::tView.scale = 0.1f;
    ofTestBeginFrame();
    struct mallinfo2 before = mallinfo2();
    s.draw();
    struct mallinfo2 after = mallinfo2();
    auto inUse = [](const struct mallinfo2& m) { return m.uordblks + m.hblkhd; };
    EXPECT_LT(inUse(after), inUse(before) + (std::size_t(16) << 20)) << "bytes after drawing";
    ofGraphicsFlush();
}
