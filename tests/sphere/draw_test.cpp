// Drawing a sphere with its elements into an offscreen window (world = window
// pixels): each zoom layer leaves its marks, and an off-screen sphere none.
#include <algorithm>
#include <cstdlib>

#include "FontTools.h"
#include "SampleLook.h"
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
        Sphere s(Orbiloom::context, ofVec2f(640, 360), 0);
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

namespace {

// The repository's sphere picture as the scene loads it.
bool loadSpherePicture(ofTexture& texture) {
    ofImage image;
    if (!image.loadImage(std::string(REPO_DATA_DIR) + "/sphereOut.png")) return false;
    const int w = static_cast<int>(image.getWidth()), h = static_cast<int>(image.getHeight());
    texture.allocate(w, h, GL_RGBA);
    texture.loadData(image.getPixels(), w, h, GL_RGBA);
    return true;
}

}  // namespace

// The grey picture takes the sample's colour: two samples give two hues, each
// with the channels in its colour's order.
TEST_F(SphereDrawTest, TheSpherePictureIsTintedBySampleColour) {
    ASSERT_TRUE(loadSpherePicture(Orbiloom::texSphereOutside));
    Orbiloom::level1Percent = 1;
    ofColor seen[2];
    for (int id : {0, 1}) {
        ofTestSetElapsedTimeMillis(0);
        Sphere s(Orbiloom::context, ofVec2f(640, 360), id);
        s.growTimer.start(1);
        ofTestSetElapsedTimeMillis(1000);  // grown
        ofTestBeginFrame();
        s.draw();
        seen[id] = pixelAt(ofTestReadPixels(), 640 + 60, 360 + 60);  // lit body, below right
        const ofColor tint = SampleLook::tint(id);
        SCOPED_TRACE(id);
        const auto order = [](const ofColor& c) {
            return std::vector<bool>{c.r > c.g, c.g > c.b, c.r > c.b};
        };
        EXPECT_EQ(order(seen[id]), order(tint));
        const int top = std::max({seen[id].r, seen[id].g, seen[id].b});
        const int low = std::min({seen[id].r, seen[id].g, seen[id].b});
        EXPECT_LT(low, top * 3 / 4) << "a colour, not grey";
    }
    EXPECT_GT(std::abs(seen[0].r - seen[1].r) + std::abs(seen[0].g - seen[1].g) +
                  std::abs(seen[0].b - seen[1].b),
              60);
    Orbiloom::texSphereOutside.clear();
}

// A ball below its sphere has its step label below the track end; the label
// reads upright, the same pixels as the text drawn unturned there.
TEST_F(SphereDrawTest, AStepLabelBelowTheSphereReadsUpright) {
    FontTools::loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64);
    if (!FontTools::font.isLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
    Orbiloom::level1Percent = 1;
    // Four steps (160 units) beyond the rim, straight down: the label "4".
    Sphere s(Orbiloom::context, ofVec2f(640, 120), 0);
    SphereElement* e = s.addElement(ofVec2f(640, 120 + 300 + 160), 0, 0);
    ASSERT_NEAR(e->ballEnd.y, 580, 0.5);
    ofTestBeginFrame();
    s.draw();
    const std::vector<unsigned char> drawn = ofTestReadPixels();
    ofTestBeginFrame();
    ofSetColor(255, 0, 0, 166);
    ofPushMatrix();
    ofTranslate(640, 580 + 40, 0);
    FontTools::drawText("4");
    ofPopMatrix();
    const std::vector<unsigned char> upright = ofTestReadPixels();
    int both = 0, either = 0;
    for (int y = 580; y < 680; ++y) {
        for (int x = 590; x < 690; ++x) {
            const ofColor a = pixelAt(drawn, x, y), b = pixelAt(upright, x, y);
            const bool redA = a.r > 200 && a.g<200, redB = b.r> 200 && b.g < 200;
            both += redA && redB;
            either += redA || redB;
        }
    }
    ASSERT_GT(either, 50);
    EXPECT_GT(both, either * 9 / 10);
}

// Zoomed in, the sample's name stands above the open sphere in the sample's
// colour; at the middle level it does not.
TEST_F(SphereDrawTest, ZoomedInTheSphereShowsItsSampleNameAboveIt) {
    FontTools::loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64);
    if (!FontTools::font.isLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
    const std::vector<Sample*> saved = Sampler::samples;
    Sampler::samples.clear();
    Sample kick;
    kick.path = "sfx/kick.wav";
    Sampler::samples.push_back(&kick);
    EXPECT_EQ(SampleLook::name(0), "kick");
    const ofColor tint = SampleLook::tint(0);
    auto inTint = [&](const std::vector<unsigned char>& px) {
        int n = 0;
        // Above the sphere's disc (top at y 120), where the name's middle is 45 higher.
        for (int y = 45; y < 105; ++y) {
            for (int x = 540; x < 740; ++x) {
                const ofColor c = pixelAt(px, x, y);
                n += std::abs(c.r - tint.r) < 40 && std::abs(c.g - tint.g) < 40 &&
                     std::abs(c.b - tint.b) < 40;
            }
        }
        return n;
    };
    ofTestSetElapsedTimeMillis(0);
    Sphere s(Orbiloom::context, ofVec2f(640, 420), 0);
    s.growTimer.start(1);
    ofTestSetElapsedTimeMillis(1000);  // grown
    int seen[2];
    for (int zoomedIn : {0, 1}) {
        Orbiloom::level0Percent = static_cast<float>(zoomedIn);
        Orbiloom::level1Percent = 1 - Orbiloom::level0Percent;
        ofTestBeginFrame();
        s.draw();
        seen[zoomedIn] = inTint(ofTestReadPixels());
    }
    EXPECT_EQ(seen[0], 0) << "no name at the middle level";
    EXPECT_GT(seen[1], 100) << "the name in the sample's colour, zoomed in";
    Sampler::samples = saved;
    ofTestUseRealClock();
}
