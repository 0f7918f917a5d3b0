// Drawing checked against the pixels of an offscreen frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ofAppState.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofTestSupport.h"
#include "ofTexture.h"

namespace {
constexpr int W = 100, H = 80;

struct Rgba {
    int r, g, b, a;
};

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context here";
        ofSetColor(255, 255, 255, 255);
        ofFill();
        ofSetCircleResolution(64);
        ofEnableAlphaBlending();
        ofBackground(255, 255, 255);
        ofTestBeginFrame();
    }
    void TearDown() override { ofTestDestroyContext(); }

    Rgba at(int x, int y) {
        if (pixels.empty()) pixels = ofTestReadPixels();
        const unsigned char* p = &pixels[(std::size_t(y) * W + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void expectNear(int x, int y, Rgba want, int tolerance = 2) {
        Rgba got = at(x, y);
        SCOPED_TRACE("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
    }
    std::vector<unsigned char> pixels;
};
}  // namespace

TEST_F(Drawing, RgbaTextureLandsStretchedWhereAsked) {
    // Four colour blocks of 2 x 2 texels each, so that filtering inside a block
    // gives its colour exactly; stretched, each block covers 20 x 20 pixels.
    const unsigned char colours[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 255}};
    std::vector<unsigned char> texels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned char* c = colours[(y / 2) * 2 + x / 2];
            texels.insert(texels.end(), c, c + 4);
        }
    }
    ofTexture t;
    t.allocate(4, 4, GL_RGBA);
    t.loadData(texels.data(), 4, 4, GL_RGBA);
    t.draw(10, 10, 40, 40);

    expectNear(20, 20, {255, 0, 0, 255});  // top left block at the top left
    expectNear(40, 20, {0, 255, 0, 255});
    expectNear(20, 40, {0, 0, 255, 255});
    expectNear(40, 40, {0, 0, 0, 255});
    expectNear(5, 5, {255, 255, 255, 255});
    expectNear(55, 30, {255, 255, 255, 255});
}

TEST_F(Drawing, LuminanceTextureIsTintedByTheCurrentColour) {
    const unsigned char grey[] = {200};
    ofTexture t;
    t.allocate(1, 1, GL_LUMINANCE);
    t.loadData(grey, 1, 1, GL_LUMINANCE);
    ofSetColor(255, 128, 0);
    t.draw(0, 0, 30, 30);
    expectNear(15, 15, {200, 100, 0, 255});
}

TEST_F(Drawing, SubsectionDrawsOnlyTheChosenTexels) {
    // Drawn whole, the middle of the quad would show 60 or 110.
    const unsigned char texels[] = {10, 10, 60, 60, 110, 110};
    ofTexture t;
    t.allocate(6, 1, GL_LUMINANCE);
    t.loadData(texels, 6, 1, GL_LUMINANCE);
    t.drawSubsection(0, 0, 40, 40, 0, 0, 2, 1);
    expectNear(5, 5, {10, 10, 10, 255});
    expectNear(20, 20, {10, 10, 10, 255});
    expectNear(28, 35, {10, 10, 10, 255});
}

TEST_F(Drawing, MinifiedTextureShowsTheAverageOfItsDetail) {
    // One white column in every 16, drawn 16 times smaller: each pixel covers
    // one white and 15 black columns. Sampling only the full-size texels would
    // land between columns 7 and 8 of each group and miss the white entirely.
    const int size = 128;
    std::vector<unsigned char> texels(size * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; x += 16) texels[y * size + x] = 255;
    }
    ofTexture t;
    t.allocate(size, size, GL_LUMINANCE);
    t.loadData(texels.data(), size, size, GL_LUMINANCE);
    t.draw(10, 10, 8, 8);
    for (int p = 11; p < 17; ++p) expectNear(p, 13, {16, 16, 16, 255}, 3);
}

TEST_F(Drawing, TextureUploadsAgainInANewContext) {
    const unsigned char grey[] = {90};
    ofTexture t;
    t.allocate(1, 1, GL_LUMINANCE);
    t.loadData(grey, 1, 1, GL_LUMINANCE);
    t.draw(0, 0, 20, 20);
    ofTestDestroyContext();
    ASSERT_TRUE(ofTestCreateContext(W, H));
    ofTestBeginFrame();
    t.draw(0, 0, 20, 20);
    expectNear(10, 10, {90, 90, 90, 255});
}

TEST_F(Drawing, ImageDrawsAtItsOwnSize) {
    const unsigned char px[] = {0, 0, 200, 255};
    ofImage img;
    img.setFromPixels(px, 1, 1, 4);
    img.draw(30, 30);
    img.draw(60, 10, 10, 10);
    expectNear(30, 30, {0, 0, 200, 255});
    expectNear(31, 31, {255, 255, 255, 255});
    expectNear(65, 15, {0, 0, 200, 255});
}

TEST_F(Drawing, FilledCircleCoversItsDiscOnly) {
    ofSetColor(0, 0, 0);
    ofCircle(50, 40, 20);
    expectNear(50, 40, {0, 0, 0, 255});
    expectNear(50 + 17, 40, {0, 0, 0, 255});
    expectNear(50, 40 - 17, {0, 0, 0, 255});
    expectNear(50 + 23, 40, {255, 255, 255, 255});
    expectNear(50 + 16, 40 + 16, {255, 255, 255, 255});  // outside at 45 degrees
}

TEST_F(Drawing, OutlinedShapesLeaveTheirInsideUntouched) {
    ofSetColor(0, 0, 0);
    ofNoFill();
    ofRect(20, 20, 40, 30);
    ofCircle(80, 40, 10);
    ofFill();
    expectNear(40, 35, {255, 255, 255, 255});
    expectNear(80, 40, {255, 255, 255, 255});
    // Each edge is one pixel wide, on one side of the boundary or the other.
    auto darkNear = [&](int x, int y, bool vertical) {
        int d0 = vertical ? at(x - 1, y).r : at(x, y - 1).r;
        return std::min(at(x, y).r, d0) < 60;
    };
    EXPECT_TRUE(darkNear(40, 20, false));  // top
    EXPECT_TRUE(darkNear(40, 50, false));  // bottom
    EXPECT_TRUE(darkNear(20, 35, true));   // left
    EXPECT_TRUE(darkNear(60, 35, true));   // right
    EXPECT_TRUE(darkNear(90, 40, true));   // circle rim
}

TEST_F(Drawing, FilledShapeFansFromItsFirstVertex) {
    ofSetColor(0, 0, 0);
    ofBeginShape();
    ofVertex(10, 10);
    ofVertex(50, 10);
    ofVertex(10, 50);
    ofEndShape(true);
    expectNear(20, 20, {0, 0, 0, 255});
    expectNear(45, 45, {255, 255, 255, 255});
}

// Blend results on a grey background: source colour, mode, expected value.
TEST_F(Drawing, BlendModesCombineSourceAndDestination) {
    struct Case {
        int mode;
        Rgba src;
        int expected;
    };
    // screen: s * (1 - d) + d with d = 100/255; alpha: s * a + d * (1 - a).
    const Case cases[] = {
        {OF_BLENDMODE_SCREEN, {200, 200, 200, 255}, 222},
        {OF_BLENDMODE_SCREEN, {0, 0, 0, 255}, 100},
        {OF_BLENDMODE_ALPHA, {0, 0, 0, 128}, 50},
        {OF_BLENDMODE_ALPHA, {255, 255, 255, 64}, 139},
        {OF_BLENDMODE_DISABLED, {30, 30, 30, 0}, 30},
    };
    ofBackground(100, 100, 100);
    ofTestBeginFrame();
    int x = 0;
    for (const Case& c : cases) {
        ofEnableBlendMode(c.mode);
        ofSetColor(c.src.r, c.src.g, c.src.b, c.src.a);
        ofRect(x, 0, 10, 10);
        x += 20;
    }
    ofEnableAlphaBlending();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expectNear(int(i) * 20 + 5, 5,
                   {cases[i].expected, cases[i].expected, cases[i].expected, 0});
    }
}

TEST_F(Drawing, ScreenModeLightensWithATintedTexture) {
    // The vignette's path: a white luminance texel tinted by 128 over grey 100.
    const unsigned char white[] = {255};
    ofTexture t;
    t.allocate(1, 1, GL_LUMINANCE);
    t.loadData(white, 1, 1, GL_LUMINANCE);
    ofBackground(100, 100, 100);
    ofTestBeginFrame();
    ofSetColor(128, 128, 128);
    ofEnableBlendMode(OF_BLENDMODE_SCREEN);
    t.draw(0, 0, W, H);
    ofEnableAlphaBlending();
    int expected = 100 + 128 * 155 / 255;
    expectNear(50, 40, {expected, expected, expected, 255});
}

TEST_F(Drawing, BitmapStringDrawsBelowAndRightOfItsPosition) {
    ofSetColor(0, 0, 0);
    ofDrawBitmapString("Hello", 20, 30);
    int darkInside = 0, darkOutside = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool dark = at(x, y).r < 128;
            bool inside = x >= 19 && x < 60 && y >= 29 && y < 45;
            if (dark && inside) ++darkInside;
            if (dark && !inside) ++darkOutside;
        }
    }
    EXPECT_GT(darkInside, 20);
    EXPECT_EQ(darkOutside, 0);
}

// The bitmap font knows printable ASCII only: every other character, a
// control byte, a stray UTF-8 byte or a whole UTF-8 character, is drawn as the
// same "?" that the plain text shows, never read out of the font's tables.
TEST_F(Drawing, BitmapStringShowsAPlaceholderForCharactersItLacks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xc3\xbcn\xc3\xaf", "?n?"},  // two-byte characters
        {"a\xe2\x99\xab", "a?"},       // a three-byte character
        {"x\x01\x7f\xff", "x???"},     // control bytes and a byte no UTF-8 starts with
        {"\x80z", "?z"},               // a stray continuation byte
    };
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(plain);
        ofTestBeginFrame();
        ofSetColor(0, 0, 0);
        ofDrawBitmapString(text, 10, 30);
        const std::vector<unsigned char> drawn = ofTestReadPixels();
        ofTestBeginFrame();
        ofDrawBitmapString(plain, 10, 30);
        const std::vector<unsigned char> expected = ofTestReadPixels();
        int ink = 0;
        for (std::size_t i = 0; i < expected.size(); i += 4) ink += expected[i] < 128;
        EXPECT_GT(ink, 10);
        EXPECT_TRUE(drawn == expected);
    }
}

TEST_F(Drawing, HighDensityDrawableDrawsWindowPointsWithAllItsPixels) {
    // A 50 x 40 point window whose drawable has twice the pixels each way.
    ofAppStateSetWindowSize(W / 2, H / 2);
    ofAppStateSetPixelSize(W, H);
    EXPECT_FLOAT_EQ(ofGetPixelDensity(), 2);
    ofTestBeginFrame();
    ofSetColor(255, 0, 0);
    ofRect(0, 0, 25, 20);  // the top left quarter of the window, in points
    ofSetColor(0, 0, 255);
    ofLine(0, 30.5f, 50, 30.5f);
    expectNear(1, 1, {255, 0, 0, 255});
    expectNear(48, 38, {255, 0, 0, 255});
    expectNear(52, 42, {255, 255, 255, 255});
    expectNear(98, 2, {255, 255, 255, 255});
    // A one-point line is drawn across the whole width of the drawable.
    int blue = 0;
    for (int y = 58; y <= 63; ++y) blue += at(W - 2, y).b > 200 && at(W - 2, y).r < 60;
    EXPECT_GE(blue, 1);
}

TEST_F(Drawing, BackgroundClearsWhatCameBeforeItAndNothingAfter) {
    // The frame's own clear and one set before any drawing become one clear.
    ofBackground(10, 20, 30);
    ofTestBeginFrame();
    ofBackground(40, 50, 60);
    ofSetColor(200, 0, 0);
    ofRect(0, 0, 10, 10);
    expectNear(5, 5, {200, 0, 0, 255});
    expectNear(50, 40, {40, 50, 60, 255});
    // Set after drawing, it clears what was drawn; what follows shows on it.
    pixels.clear();
    ofTestBeginFrame();
    ofRect(0, 0, 10, 10);
    ofBackground(70, 80, 90);
    ofSetColor(0, 200, 0);
    ofRect(20, 0, 10, 10);
    expectNear(5, 5, {70, 80, 90, 255});
    expectNear(25, 5, {0, 200, 0, 255});
}
