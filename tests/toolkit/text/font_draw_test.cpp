// Drawing text offscreen: where the ink lands and in which colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTestSupport.h"
#include "ofTrueTypeFont.h"

namespace {

// Both the font file and the context are optional on the test machine; SetUp skips rather than
// fails when either is missing.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kW = 200, kH = 100;

// Bounds and count of the pixels that are not the white background.
struct Ink {
    int count = 0;
    // Bounds start inverted so the first inked pixel sets all four; with no ink they stay inverted
    // and only count tells.
    int minX = kW, minY = kH, maxX = -1, maxY = -1;
    bool allTinted = true;  // every inked pixel is the drawing colour blended on white
};

// Scans the whole kW by kH frame as RGBA; any pixel not exactly white counts as ink, and each is
// checked against the expected colour within 3 levels per channel.
Ink readInk(int r, int g, int b) {
    std::vector<unsigned char> px = ofTestReadPixels();
    Ink ink;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const unsigned char* p = &px[(std::size_t(y) * kW + x) * 4];
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            // On white, colour c at coverage a gives 255 - a * (255 - c) per channel.
            float a = 1.f - (p[0] + p[1] + p[2]) / (3.f * 255.f);
            int want[3] = {r, g, b};
            float cover = (255.f - (want[0] + want[1] + want[2]) / 3.f) / 255.f;
            for (int k = 0; k < 3; ++k) {
                float expect = 255.f - (a / cover) * (255.f - want[k]);
                ink.allTinted = ink.allTinted && std::abs(p[k] - expect) <= 3;
            }
        }
    }
    return ink;
}

class FontDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::ifstream(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed";
        if (!ofTestCreateContext(kW, kH)) GTEST_SKIP() << "no GL context";
        // The white background must be cleared before the frame begins, since readInk treats pure
        // white as untouched.
        ofBackground(255, 255, 255);
        ofTestBeginFrame();
    }
    void TearDown() override { ofTestDestroyContext(); }
};

}  // namespace

TEST_F(FontDrawTest, InkStaysInsideTheTextBoxInTheCurrentColour) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kDejaVu, 32));
    const float x = 20, baseline = 60;
    // The ink of "Hg" spans from the top of "H" down to the bottom of the descender of "g".
    const float top = baseline - font.stringHeight("H");  // "H" sits on the baseline
    const float bottom = top + font.stringHeight("Hg");
    const float right = x + font.stringWidth("Hg");

    ofSetColor(255, 0, 0);
    font.drawString("Hg", x, baseline);
    Ink ink = readInk(255, 0, 0);

    ASSERT_GT(ink.count, 100);
    EXPECT_TRUE(ink.allTinted);
    EXPECT_GE(ink.minX, x);
    EXPECT_LE(ink.minX, x + 5);  // the left side bearing of "H"
    // Widths are advances, so the ink may stop short of right by the right side bearing of "g".
    EXPECT_LE(ink.maxX, right);
    EXPECT_GE(ink.maxX, right - 6);
    EXPECT_NEAR(ink.minY, top, 1);
    // maxY is the last inked row, so maxY + 1 is the ink's lower edge.
    EXPECT_NEAR(ink.maxY + 1, bottom, 1);
}

TEST_F(FontDrawTest, BaselineAtHalfHeightCentresTextOnTheTransformedOrigin) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kDejaVu, 32));
    const std::string label = "12";
    float w = font.stringWidth(label), h = font.stringHeight(label);

    ofSetColor(0, 0, 255);
    ofPushMatrix();
    ofTranslate(100, 50, 0);
    // The digits have no descender, so a baseline h/2 below the origin puts ink from 50 - h/2 to
    // 50 + h/2.
    font.drawString(label, -0.5f * w, 0.5f * h);
    ofPopMatrix();
    Ink ink = readInk(0, 0, 255);

    ASSERT_GT(ink.count, 50);
    EXPECT_TRUE(ink.allTinted);
    EXPECT_NEAR((ink.minY + ink.maxY + 1) / 2.f, 50, 1);
    EXPECT_NEAR((ink.minX + ink.maxX + 1) / 2.f, 100, 2);
    EXPECT_NEAR(ink.maxY + 1 - ink.minY, h, 1);
}

TEST_F(FontDrawTest, ScaleTransformScalesTheText) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.loadFont(kDejaVu, 20));
    float h = font.stringHeight("H");

    ofSetColor(0, 0, 0);
    ofPushMatrix();
    ofTranslate(10, 80, 0);
    ofScale(2, 2, 1);
    font.drawString("H", 0, 0);
    ofPopMatrix();
    Ink ink = readInk(0, 0, 0);

    ASSERT_GT(ink.count, 50);
    // "H" sits on the baseline, which the translation puts at y = 80; the scale then doubles its
    // height.
    EXPECT_NEAR(ink.maxY + 1, 80, 1);
    EXPECT_NEAR(ink.maxY + 1 - ink.minY, 2 * h, 2);
}

TEST_F(FontDrawTest, UnloadedFontDrawsNothing) {
    ofTrueTypeFont never, failed;
    failed.loadFont(std::string(TEST_DATA_DIR) + "/text/garbage.ttf", 32);
    ofSetColor(0, 0, 0);
    // A font never loaded and one whose load failed must both leave the frame white.
    never.drawString("Hg", 20, 60);
    failed.drawString("Hg", 20, 60);
    EXPECT_EQ(readInk(0, 0, 0).count, 0);
}
