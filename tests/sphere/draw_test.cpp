// Drawing a sphere with its elements into an offscreen window (world = window
// pixels): each zoom layer leaves its marks, and an off-screen sphere none.
#include "SphereTestSupport.h"
#include "ofTestSupport.h"

using sphere_test::DataFolderTest;

namespace {

const int W = 1280, H = 720;

// Red, green and blue of the pixel at (x, y), y from the top.
ofColor pixelAt(const std::vector<unsigned char>& px, int x, int y) {
    const unsigned char* p = &px[(static_cast<std::size_t>(y) * W + x) * 4];
    return ofColor{p[0], p[1], p[2], p[3]};
}

}  // namespace

class SphereDrawTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofBackground(255, 255, 255);
    }
    void TearDown() override {
        ofTestDestroyContext();
        DataFolderTest::TearDown();
    }

    // One element pointing right from the window centre, ball resting at its
    // track end (x 1020), just after an impact so the flash shows.
    std::vector<unsigned char> drawOneElement(float w0, float w1, float w2, bool onScreen = true) {
        Sphere s(ofVec2f(640, 360), 0);
        SphereElement* e = s.addElement(ofVec2f(950, 360), 0, 0);
        e->update();
        e->flashTimer.start(e->flashDuration);
        s.onScreen = onScreen;
        Orbiloom::level0Percent = w0;
        Orbiloom::level1Percent = w1;
        Orbiloom::level2Percent = w2;
        ofTestBeginFrame();
        s.draw();
        return ofTestReadPixels();
    }
};

TEST_F(SphereDrawTest, EachLayerDrawsItsParts) {
    // Level 1: the string from the slider end to the ball, dark.
    std::vector<unsigned char> px = drawOneElement(0, 1, 0);
    EXPECT_LT(pixelAt(px, 640 + 320, 360).r, 128);
    EXPECT_EQ(pixelAt(px, 640 + 320, 300).r, 255);

    // Level 0: the red flash bar from the knob (x 660) to the slider end.
    px = drawOneElement(1, 0, 0);
    ofColor bar = pixelAt(px, 640 + 150, 360);
    EXPECT_GT(bar.r, 200);
    EXPECT_LT(bar.g, 60);

    // Level 2: during the flash, a ring of radius 330 (slider 0) around the
    // sphere; straight up from the centre nothing else is drawn there.
    px = drawOneElement(0, 0, 1);
    EXPECT_LT(pixelAt(px, 640, 360 - 330).r, 128);
    EXPECT_EQ(pixelAt(px, 640, 360 - 300).r, 255);
}

TEST_F(SphereDrawTest, OffScreenSphereDrawsNothing) {
    std::vector<unsigned char> px = drawOneElement(1, 1, 1, false);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 3 * 255) << "pixel " << i / 4;
    }
}
