/*
 * Draws the sample selector and the info screen into small offscreen frames over a grey background
 * and checks exact colours at chosen pixels, blended ones included. SetUp makes a GL context,
 * skipping the test without one, and clears to grey; drawFrame begins a frame, draws the overlay
 * and reads the whole RGBA frame back, and at turns one pixel into an Rgb so that EXPECT_EQ can
 * compare and print it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InfoScreen.h"
#include "SampleSelector.h"
#include "ofTestSupport.h"

namespace {

// Compared and printed as whole colours, so a failure shows all three channels.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Small frames over a grey background keep read-back cheap and show blending.
class OverlayDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 320, H = 180;
    const Rgb grey{100, 100, 100};
    std::vector<unsigned char> px;

    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofBackground(100, 100, 100);
    }
    void TearDown() override { ofTestDestroyContext(); }

    template <class Overlay>
    void drawFrame(Overlay& overlay) {
        ofTestBeginFrame();
        overlay.draw();
        px = ofTestReadPixels();
        // Guards the indexing in at, which assumes a full W x H RGBA frame.
        ASSERT_EQ(px.size(), static_cast<size_t>(W) * H * 4);
    }
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * W + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
};

TEST_F(OverlayDrawTest, SelectorShowsTheRedWedgeOverTheSelectedSector) {
    SampleSelector selector;
    selector.numSamples = 8;
    selector.center = ofVec2f(160, 90);
    selector.outerRadius = 80;
    selector.innerRadius = 15;
    selector.isOpen = true;
    // The point is 60 px straight below the centre; with y growing downward, the later checks take
    // sector 2 as the 90 to 135 degree span.
    selector.update(ofVec2f(160, 150), 1);  // straight down: sector 2
    ASSERT_EQ(selector.selectedIndex, 2);
    drawFrame(selector);

    // Angles run clockwise on screen because y grows downward; the coordinates are truncated to
    // whole pixels.
    auto polar = [&](float degrees, float r) {
        float a = degrees * static_cast<float>(M_PI) / 180;
        return at(static_cast<int>(160 + r * std::cos(a)), static_cast<int>(90 + r * std::sin(a)));
    };
    EXPECT_EQ(polar(112, 50), (Rgb{255, 0, 0})) << "inside sector 2";
    Rgb face = polar(22, 50);  // sector 0: white at alpha 128 over grey
    // White at alpha 128 over grey 100 gives 100 + 155 * 128 / 255, about 178.
    EXPECT_NEAR(face.r, 178, 2);
    EXPECT_EQ(face.g, face.r);
    EXPECT_EQ(polar(22, 5), (Rgb{255, 255, 255})) << "centre disc";
    EXPECT_EQ(at(160 + 100, 90), grey) << "outside the ring";
    // The draw leaves fill off and the circle resolution at 64.
    EXPECT_FALSE(ofGetFill());
    EXPECT_EQ(ofGetCircleResolution(), 64);
}

TEST_F(OverlayDrawTest, SelectorDrawsNothingEarlyOrWhenCancelled) {
    SampleSelector selector;
    selector.numSamples = 8;
    selector.center = ofVec2f(160, 90);
    selector.isOpen = true;
    selector.update(selector.center, 0.19f);
    drawFrame(selector);
    EXPECT_EQ(at(160, 90), grey);
    EXPECT_EQ(at(200, 90), grey);

    selector.update(selector.center, 0.5f);
    selector.isOpen = false;
    drawFrame(selector);
    EXPECT_EQ(at(200, 90), grey);
}

TEST_F(OverlayDrawTest, InfoScreenPictureSitsAboveItsLowerEdgeOverTheVeil) {
    InfoScreen screen;
    screen.setup();
    // Sets green and alpha to 255 in each 4-byte pixel, giving an opaque green 4 x 4 picture.
    std::vector<unsigned char> green(4 * 4 * 4, 0);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    screen.image.setFromPixels(green.data(), 4, 4, 4);
    screen.width = 160;  // centred: x from 80 to 240

    drawFrame(screen);
    EXPECT_EQ(at(160, 90), (Rgb{0, 255, 0}));
    Rgb veil = at(20, 90);  // black at alpha 200 over grey
    // Black at alpha 200 over grey gives 100 * 55 / 255, about 22.
    EXPECT_NEAR(veil.r, 22, 2);

    // At y 40 the picture shows as the top 40 px strip and the veil's alpha is 0.
    screen.y = screen.targetY = 40;
    drawFrame(screen);
    EXPECT_EQ(at(160, 20), (Rgb{0, 255, 0})) << "the strip at the top";
    EXPECT_EQ(at(160, 60), grey) << "no veil once closed";
    EXPECT_EQ(at(20, 20), grey);

    // With alpha 0 the strip is gone as well.
    screen.alpha = 0;
    drawFrame(screen);
    EXPECT_EQ(at(160, 20), grey);
}

}  // namespace
