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
