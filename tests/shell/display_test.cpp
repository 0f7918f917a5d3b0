#include <algorithm>
#include <climits>

#include "DebugDisplay.h"
#include "FontTools.h"
#include "SphereElement.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int W = 320, H = 180;

struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

// Bounding box of the pixels for which pick(r, g, b) holds.
template <class Pick>
Box inkBox(const std::vector<unsigned char>& px, Pick pick) {
    Box b;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const unsigned char* p = &px[(static_cast<size_t>(y) * W + x) * 4];
            if (!pick(p[0], p[1], p[2])) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

}  // namespace

class DisplayTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        ofBackground(255, 255, 255, 255);
        DebugDisplay::title.clear();
        DebugDisplay::messages.clear();
        DebugDisplay::notify("", 0);
    }
    void TearDown() override {
        DebugDisplay::title.clear();
        DebugDisplay::messages.clear();
        DebugDisplay::notify("", 0);
        DebugDisplay::status.clear();
        SphereElement::lateImpactsPlayed = SphereElement::lateImpactsDropped = 0;
        ofTestDestroyContext();
        TempDataTest::TearDown();
    }
};

TEST_F(DisplayTest, FontSizeIsTruncatedAndTextIsCentredOnTheOrigin) {
    FontTools::loadFont(kFont, 40.9f);
    ASSERT_TRUE(FontTools::font.isLoaded());
    EXPECT_EQ(FontTools::font.getSize(), 40);

    ofTestBeginFrame();
    ofSetColor(0, 0, 0);
    ofPushMatrix();
    ofTranslate(160, 90, 0);
    FontTools::drawText("HOH");
    ofPopMatrix();
    const Box b = inkBox(ofTestReadPixels(), [](int r, int, int) { return r < 128; });
    ASSERT_GE(b.right, 0) << "nothing drawn";
    EXPECT_NEAR((b.left + b.right) * 0.5, 160, 2);
    EXPECT_NEAR((b.top + b.bottom) * 0.5, 90, 2);
    // The ink lies within the measured width, less only the side bearings.
    const int ink = b.right - b.left + 1;
    EXPECT_LE(ink, FontTools::font.stringWidth("HOH") + 1);
    EXPECT_GE(ink, FontTools::font.stringWidth("HOH") * 0.85f);
}

TEST_F(DisplayTest, MissingFontDrawsNothing) {
    FontTools::loadFont("no-such-font.ttf", 64);
    EXPECT_FALSE(FontTools::font.isLoaded());
    ofTestBeginFrame();
    ofSetColor(0, 0, 0);
    FontTools::drawText("HOH");
    const Box b = inkBox(ofTestReadPixels(), [](int r, int, int) { return r < 250; });
    EXPECT_LT(b.right, 0);
}

TEST_F(DisplayTest, TitleIsGreenAndMessagesAreBlueLinesBelowIt) {
    DebugDisplay::title = "TITLE";
    DebugDisplay::messages = {"ONE", "TWO"};
    ofTestBeginFrame();
    DebugDisplay::draw();
    const std::vector<unsigned char> px = ofTestReadPixels();
    const Box green = inkBox(px, [](int r, int g, int b) { return g > 60 && r < 60 && b < 60; });
    const Box blue = inkBox(px, [](int r, int g, int b) { return b > 60 && r < 60 && g < 60; });
    ASSERT_GE(green.right, 0);
    ASSERT_GE(blue.right, 0);
    EXPECT_GE(green.left, 30);
    EXPECT_LE(green.left, 32);
    EXPECT_GE(green.top, 30);
    EXPECT_LT(green.bottom, 60);
    EXPECT_GE(blue.left, 30);
    EXPECT_GE(blue.top, 60);
    EXPECT_GE(blue.bottom, 75);  // the second line starts 15 px below the first
    EXPECT_LT(blue.bottom, 95);
    const ofColor c = ofGetColor();
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 255);
}

TEST_F(DisplayTest, ANoticeShowsBelowTheMessagesForItsTime) {
    ofTestSetElapsedTimeMillis(5000);
    DebugDisplay::messages = {"ONE"};
    DebugDisplay::notify("undo: sphere deleted", 3000);
    auto blueInk = [] {
        ofTestBeginFrame();
        DebugDisplay::draw();
        return inkBox(ofTestReadPixels(),
                      [](int r, int g, int b) { return b > 60 && r < 60 && g < 60; });
    };
    ofTestAdvanceMillis(2999);
    const Box shown = blueInk();
    EXPECT_GE(shown.bottom, 75);  // a second line
    EXPECT_GT(shown.right, 100) << "the notice is wider than the message";
    ofTestAdvanceMillis(1);
    const Box gone = blueInk();
    ASSERT_GE(gone.right, 0);
    EXPECT_LT(gone.bottom, 75);
    EXPECT_EQ(DebugDisplay::currentNotice(), "");
}

TEST_F(DisplayTest, EmptyDisplayDrawsNothingAndLeavesDarkBlue) {
    ofTestBeginFrame();
    ofSetColor(200, 10, 10);
    DebugDisplay::draw();
    const Box ink = inkBox(ofTestReadPixels(), [](int r, int g, int b) { return r + g + b < 700; });
    EXPECT_LT(ink.right, 0);
    const ofColor c = ofGetColor();
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.r, 0);
}

// Late impacts appear as a status line above the title, in the messages' blue,
// once there are any; before that the report is empty and draws nothing.
TEST_F(DisplayTest, LateImpactsShowAsAStatusLineAboveTheTitle) {
    EXPECT_EQ(testApp::lateImpactReport(), "");
    SphereElement::lateImpactsPlayed = 2;
    SphereElement::lateImpactsDropped = 5;
    DebugDisplay::status = testApp::lateImpactReport();
    EXPECT_EQ(DebugDisplay::status, "late impacts: 2 played late, 5 dropped");
    ofTestBeginFrame();
    DebugDisplay::draw();
    const Box blue =
        inkBox(ofTestReadPixels(), [](int r, int g, int b) { return b > 60 && r < 60 && g < 60; });
    EXPECT_GE(blue.left, 30);
    EXPECT_GE(blue.top, 14);
    EXPECT_LT(blue.bottom, 30) << "above the title's row";
    EXPECT_GT(blue.right, 30 + 150) << "the whole report";
}
