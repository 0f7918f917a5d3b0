#include <algorithm>

#include "ofTestSupport.h"
#include "scene_fixture.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const std::vector<unsigned char>& px, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2]};
}

}  // namespace

// Frames are drawn small to keep read-back cheap; the scene reads the window
// size of the moment, so the border and vignette scale with it.
class SceneFrameTest : public SceneTest {
protected:
    static constexpr int W = 320, H = 180;
    void SetUp() override {
        SceneTest::SetUp();
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        showView(0.3f, 0, 0);
        // The help overlay covers the first frames; these frames show what lies below.
        scene->infoScreen.alpha = 0;
    }
    void TearDown() override {
        ofTestDestroyContext();
        SceneTest::TearDown();
    }
    std::vector<unsigned char> drawFrame() {
        ofTestBeginFrame();
        scene->draw();
        return ofTestReadPixels();
    }
};

TEST_F(SceneFrameTest, EmptySceneBackgroundDarkensWithLevelZeroWeight) {
    const struct {
        float level0;
        int grey;
    } cases[] = {{0, 255}, {1, 80}, {0.5f, 167}, {0.25f, 211}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level0);
        Orbiloom::level0Percent = c.level0;
        Orbiloom::level2Percent = 0;
        const std::vector<unsigned char> px = drawFrame();
        ASSERT_EQ(px.size(), static_cast<size_t>(W) * H * 4);
        for (auto [x, y] : {std::pair{W / 2, H / 2}, std::pair{0, 0}, std::pair{W - 1, H - 1}}) {
            const Rgb p = pixelAt(px, W, x, y);
            EXPECT_EQ(p.r, c.grey) << x << "," << y;
            EXPECT_EQ(p.g, c.grey);
            EXPECT_EQ(p.b, c.grey);
        }
    }
}

TEST_F(SceneFrameTest, VignetteLightensTheEdgesAndTheOutlineMarksTheBand) {
    Orbiloom::level0Percent = 1;  // background grey 80
    Orbiloom::level2Percent = 1;
    const std::vector<unsigned char> px = drawFrame();
    // Screen blending with a white-tinted corner gives white; the black centre
    // of the vignette leaves the background as it is.
    EXPECT_GE(pixelAt(px, W, 0, 0).r, 250);
    EXPECT_NEAR(pixelAt(px, W, W / 2, H / 2).r, 80, 2);
    // The outline at the band's inner edge (30 px in) is opaque black; the band
    // itself is transparent with no sphere held.
    int darkest = 255;
    for (int y = 28; y <= 31; ++y) darkest = std::min(darkest, pixelAt(px, W, W / 2, y).r);
    EXPECT_LE(darkest, 10);
    EXPECT_GT(pixelAt(px, W, W / 2, 15).r, 80);
}

TEST_F(SceneFrameTest, HalfLevelTwoWeightTintsVignetteAndOutlineByHalf) {
    Orbiloom::level0Percent = 1;  // background grey 80
    Orbiloom::level2Percent = 0.5f;
    std::vector<unsigned char> px = drawFrame();
    // A white vignette corner tinted 127, screened over grey 80: 127 * 175 / 255 + 80.
    EXPECT_NEAR(pixelAt(px, W, 0, 0).r, 167, 2);
    // The outline with alpha 127 halves what lies under it, seen a few rows further in.
    int darkest = 255;
    for (int y = 28; y <= 32; ++y) darkest = std::min(darkest, pixelAt(px, W, W / 2, y).r);
    EXPECT_NEAR(darkest, pixelAt(px, W, W / 2, 34).r * (1 - 127 / 255.0), 4);

    // With no level-2 weight at all neither is drawn: the frame is plain grey.
    Orbiloom::level2Percent = 0;
    px = drawFrame();
    int off = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) off += pixelAt(px, W, x, y).r != 80;
    }
    EXPECT_EQ(off, 0);
}

TEST_F(SceneFrameTest, BandPulsesDarkOnlyWhileASphereIsHeld) {
    Orbiloom::level0Percent = 1;
    Orbiloom::level2Percent = 1;
    const int free = pixelAt(drawFrame(), W, W / 2, 15).r;
    Sphere held(Orbiloom::context, ofVec2f(0, 0), 0);
    scene->grabbedSphere = &held;
    // sin(now * 0.01) is -1 at 471 ms, 0 at 0 ms and 1 at 157 ms: band alpha 0, 15 and 29.
    const struct {
        long long ms;
        int alpha;
    } cases[] = {{471, 0}, {0, 15}, {157, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        ofTestSetElapsedTimeMillis(c.ms);
        EXPECT_NEAR(pixelAt(drawFrame(), W, W / 2, 15).r, free * (1 - c.alpha / 255.0), 1.5);
    }
    scene->grabbedSphere = nullptr;
}
