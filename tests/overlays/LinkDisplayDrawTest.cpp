// The Link status in the indicator row, read back from an offscreen frame.
#include <gtest/gtest.h>

#include <vector>

#include "FontTools.h"
#include "LinkDisplay.h"
#include "Orbiloom.h"
#include "ScreenText.h"
#include "ofMain.h"
#include "ofTestSupport.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Skips rather than fails without a GL context or the font, since text widths and the pixels read
// back depend on both.
class LinkDisplayDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 400, H = 240;
    std::vector<unsigned char> px;

    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        Orbiloom::setClassTunables();
        FontTools::loadFont(kFont, 64);
        if (!FontTools::uiFont.isLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    void TearDown() override { ofTestDestroyContext(); }

    // Clears to grey 100 each call, so a later notBackground count sees only what this draw added;
    // returns the status's left edge as LinkDisplay::draw reports it.
    float drawn(const std::string& status, int lit, float right, float y) {
        ofBackground(100, 100, 100);
        ofTestBeginFrame();
        const float left = LinkDisplay::draw(status, lit, right, y);
        px = ofTestReadPixels();
        return left;
    }
    // Pixels are RGBA, row by row, so pixel (x, y) starts at byte (y * W + x) * 4.
    const unsigned char* at(int x, int y) const { return &px[(std::size_t(y) * W + x) * 4]; }
    // Counts over the half-open box [x0, x1) x [y0, y1) without clamping, so callers keep it
    // inside 0..W and 0..H.
    int count(int x0, int y0, int x1, int y1, bool (*what)(const unsigned char*)) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += what(at(x, y));
        }
        return n;
    }
    static bool red(const unsigned char* p) { return p[0] > 200 && p[1] < 90; }
    // Needs red equal to green and between 161 and 179, which sets the unlit squares apart from
    // the white text and the grey 100 background.
    static bool grey(const unsigned char* p) { return p[0] == p[1] && p[0] > 160 && p[0] < 180; }
    static bool white(const unsigned char* p) { return p[0] > 200 && p[1] > 200; }
    static bool notBackground(const unsigned char* p) { return p[0] != 100 || p[1] != 100; }
};

}  // namespace

// The lit beat is the red square among four, the status reads left of them,
// and nothing crosses the right edge the caller gave.
TEST_F(LinkDisplayDrawTest, TheStatusAndTheBarsBeatsEndLeftOfTheGivenEdge) {
    const float right = W - 60, y = H - 50;
    for (int lit = 0; lit < 4; ++lit) {
        SCOPED_TRACE(lit);
        const float left = drawn("Link  2 peers", lit, right, y);
        const ofRectangle box = LinkDisplay::beatsBox(right, y);
        const int top = int(box.y), bottom = int(box.y + box.height);
        // Each square's quarter of the box: red for the lit one, grey otherwise.
        for (int i = 0; i < 4; ++i) {
            // Square i starts padding + i * 0.6 * height into the box and is 0.4 * height wide;
            // for a 20 px box that gives starts of 0, 12, 24 and 36 px past the padding, each 8 px
            // wide.
            const int x0 = int(box.x + ScreenText::padding + float(i) * 0.6f * box.height);
            const int x1 = x0 + int(0.4f * box.height);
            EXPECT_EQ(count(x0, top, x1, bottom, red) > 0, i == lit) << "square " << i;
            EXPECT_EQ(count(x0, top, x1, bottom, grey) > 0, i != lit) << "square " << i;
        }
        EXPECT_GT(count(int(left), top, int(box.x), bottom, white), 30) << "the status's ink";
        EXPECT_LT(left, box.x - 40);
        // Everything from right - gap + 1 to the frame's edge stays background, so the drawing
        // ends at least gap pixels left of the edge the caller gave.
        EXPECT_EQ(count(int(right - LinkDisplay::gap) + 1, 0, W, H, notBackground), 0);
        EXPECT_EQ(count(0, 0, W, top, notBackground), 0);
        EXPECT_EQ(count(0, bottom + 1, W, H, notBackground), 0);
    }
}

TEST_F(LinkDisplayDrawTest, LinkOffDrawsNothing) {
    // An empty status returns the given right edge unchanged, 340 here, and draws nothing.
    EXPECT_EQ(drawn("", 1, W - 60, H - 50), W - 60);
    EXPECT_EQ(count(0, 0, W, H, notBackground), 0);
}
