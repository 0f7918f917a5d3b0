#include <algorithm>
#include <cmath>

#include "ofTestSupport.h"
#include "scene_fixture.h"

namespace {

// What the window loop does when the window manager gives a new size.
void resizeWindow(Orbiloom& scene, int w, int h) {
    ofAppStateSetWindowSize(w, h);
    scene.windowResized(w, h);
}

Sphere* soundingSphere(Orbiloom& scene, ofVec2f center) {
    Sphere* s = new Sphere(Orbiloom::context, center, 0);
    s->elements.push_back(
        new SphereElement(Orbiloom::context, center, center + ofVec2f(400, 0), 0.5f, 0, 0));
    s->elements[0]->volume = 0.77f;
    scene.spheres.push_back(s);
    return s;
}

}  // namespace

TEST_F(SceneTest, ResizeKeepsTheCanvasPointAtTheWindowCentreWithoutEasing) {
    showView(0.5f, 100, 50);
    const ofVec2f before = Orbiloom::tView.screenToWorld(ofVec2f(640, 360));
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{800, 450}, std::pair{640, 900}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        resizeWindow(*scene, w, h);
        const ofVec2f centre(w * 0.5f, h * 0.5f);
        const TangibleView& v = Orbiloom::tView;
        EXPECT_NEAR(v.screenToWorld(centre).x, before.x, 1e-3);
        EXPECT_NEAR(v.screenToWorld(centre).y, before.y, 1e-3);
        // Shown and target view agree, so nothing moves in the next frames.
        EXPECT_EQ(v.translation, v.targetTranslation);
        EXPECT_EQ(v.center, v.targetTranslation);
        EXPECT_FLOAT_EQ(v.scale, 0.5f);
        EXPECT_FLOAT_EQ(v.targetScale, 0.5f);
    }
}

TEST_F(SceneTest, ResizeRemakesTheSilenceDistanceAndVolumesFollowTheNewCentre) {
    const struct {
        int w, h;
        float silence;
    } cases[] = {{1920, 1080, 1152}, {800, 450, 480}, {720, 1280, 768}, {1280, 720, 768}};
    showView(1, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        for (Sphere* s : scene->spheres) delete s;
        scene->spheres.clear();
        resizeWindow(*scene, c.w, c.h);
        EXPECT_FLOAT_EQ(Orbiloom::maxCenterSphereDistance, c.silence);
        // At the window centre, half the silence distance from it, and beyond it.
        const ofVec2f centre = Orbiloom::tView.screenToWorld(ofVec2f(c.w * 0.5f, c.h * 0.5f));
        Sphere* atCentre = soundingSphere(*scene, centre);
        Sphere* half = soundingSphere(*scene, centre + ofVec2f(0, c.silence * 0.5f));
        Sphere* silent = soundingSphere(*scene, centre - ofVec2f(c.silence + 1, 0));
        scene->updateVolumes();
        EXPECT_NEAR(atCentre->elements[0]->volume, 1, 1e-5);
        EXPECT_NEAR(half->elements[0]->volume, 0.5f, 1e-5);
        EXPECT_NEAR(silent->elements[0]->volume, 0, 1e-5);
    }
}

TEST_F(SceneTest, BorderBandLiesAlongTheNewEdges) {
    resizeWindow(*scene, 1920, 1080);
    showView(1, 0, 0);  // world = window
    const struct {
        ofVec2f p;
        bool outside;
    } cases[] = {{{1890, 540}, false},   {{1890.1f, 540}, true}, {{960, 1050}, false},
                 {{960, 1050.5f}, true}, {{30, 30}, false},      {{1250.1f, 690.5f}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_EQ(Orbiloom::isPointOutside(c.p), c.outside);
    }
}

TEST_F(SceneTest, MinimisedWindowKeepsEverythingAndUpdatesWithoutDividingByZero) {
    showView(0.3f, 448, 252);
    const TangibleView before = Orbiloom::tView;
    soundingSphere(*scene, ofVec2f(640, 360));
    resizeWindow(*scene, 0, 0);
    EXPECT_FLOAT_EQ(Orbiloom::maxCenterSphereDistance, 768);
    EXPECT_EQ(Orbiloom::tView.center, before.center);
    EXPECT_EQ(scene->windowSize, ofVec2f(1280, 720));
    Orbiloom::level2Percent = 1;
    scene->update();
    scene->draw();
    EXPECT_TRUE(std::isfinite(scene->spheres[0]->elements[0]->volume));
    // Back at its old size, the view is where it was.
    resizeWindow(*scene, 1280, 720);
    EXPECT_EQ(Orbiloom::tView.center, before.center);
}

// Frames of the resized window, read back, show the band and vignette at the
// new edges.
class ResizedFrameTest : public SceneTest {
protected:
    static constexpr int W = 400, H = 300;  // 4:3, not the 16:9 the scene was set up in
    void SetUp() override {
        SceneTest::SetUp();
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        resizeWindow(*scene, W, H);
        scene->infoScreen.alpha = 0;
    }
    void TearDown() override {
        ofTestDestroyContext();
        SceneTest::TearDown();
    }
    int red(const std::vector<unsigned char>& px, int x, int y) const {
        return px[(static_cast<size_t>(y) * W + x) * 4];
    }
};

TEST_F(ResizedFrameTest, OutlineAndVignetteFollowTheNewSize) {
    Orbiloom::level0Percent = 1;  // background grey 80
    Orbiloom::level2Percent = 1;
    ofTestBeginFrame();
    scene->draw();
    const std::vector<unsigned char> px = ofTestReadPixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H * 4);
    // The outline's four sides, 30 px inside each edge of the new window.
    auto darkestAround = [&](int x, int y, bool alongX) {
        int darkest = 255;
        for (int d = -2; d <= 1; ++d) {
            darkest = std::min(darkest, alongX ? red(px, x + d, y) : red(px, x, y + d));
        }
        return darkest;
    };
    EXPECT_LE(darkestAround(30, H / 2, true), 10);
    EXPECT_LE(darkestAround(W - 30, H / 2, true), 10);
    EXPECT_LE(darkestAround(W / 2, 30, false), 10);
    EXPECT_LE(darkestAround(W / 2, H - 30, false), 10);
    // The vignette was remade in the new proportions, its centre at the
    // texture's centre (halfway to the left edge: 0.5^1.3 x 255), and
    // stretched over the whole window: white corners, the centre untouched.
    ASSERT_EQ(static_cast<int>(scene->vignetteTexture.getWidth()), 512);
    ASSERT_EQ(static_cast<int>(scene->vignetteTexture.getHeight()), 384);
    EXPECT_EQ(scene->vignetteTexture.getPixels()[192 * 512 + 128], 103);
    EXPECT_EQ(scene->vignetteTexture.getPixels()[192 * 512 + 256], 0);
    EXPECT_GE(red(px, 0, 0), 250);
    EXPECT_GE(red(px, W - 1, H - 1), 250);
    EXPECT_NEAR(red(px, W / 2, H / 2), 80, 2);
}
