/*
 * Draws into an offscreen GL context of 320 by 180 pixels and checks fonts, on-screen text,
 * notices and status marks through the read-back pixels. inkBox finds the bounding box of the
 * pixels that pass a colour test, and each test compares such boxes, or counts of differing
 * pixels, with ScreenText's margin and line height. DisplayTest creates the context for each test,
 * skipping it when none can be made, and resets DebugDisplay's static title, messages and notice,
 * so that no test sees another's text. Tests that set the clock with ofTestSetElapsedTimeMillis
 * return to the real clock at their end.
 */
#include <algorithm>
#include <climits>
#include <filesystem>

#include "DebugDisplay.h"
#include "FontTools.h"
#include "ScreenText.h"
#include "SphereElement.h"
#include "StatusMarks.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// These must match the context made in SetUp, because inkBox reads px as W by H pixels.
constexpr int W = 320, H = 180;

struct Box {
    // Starts inverted so that an empty box keeps right at -1; the tests read right < 0 as "nothing
    // matched".
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

// Bounding box of the pixels for which pick(r, g, b) holds.
template <class Pick>
Box inkBox(const std::vector<unsigned char>& px, Pick pick) {
    Box b;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Four bytes per pixel in rows of W, e.g. x 2, y 1 starts at (320 + 2) * 4 = 1288.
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
        // GTEST_SKIP in SetUp skips the test body on machines without GL.
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        ofBackground(255, 255, 255, 255);
        DebugDisplay::title.clear();
        DebugDisplay::messages.clear();
        // An empty notice with no duration is how each test starts without a notice.
        DebugDisplay::notify("", 0);
    }
    void TearDown() override {
        DebugDisplay::title.clear();
        DebugDisplay::messages.clear();
        DebugDisplay::notify("", 0);
        // Only the layout test sets status, and it is reset here so later tests draw without it.
        DebugDisplay::status.clear();
        ofTestDestroyContext();
        TempDataTest::TearDown();
    }
};

TEST_F(DisplayTest, FontSizeIsTruncatedAndTextIsCentredOnTheOrigin) {
    // 40.9 must load as size 40: the size is truncated, not rounded.
    FontTools::loadFont(kFont, 40.9f);
    ASSERT_TRUE(FontTools::font.isLoaded());
    EXPECT_EQ(FontTools::font.getSize(), 40);

    ofTestBeginFrame();
    ofSetColor(0, 0, 0);
    ofPushMatrix();
    ofTranslate(160, 90, 0);
    FontTools::drawText("HOH");
    ofPopMatrix();
    // Black text on the white background: pixels with red below 128 are ink.
    const Box b = inkBox(ofTestReadPixels(), [](int r, int, int) { return r < 128; });
    ASSERT_GE(b.right, 0) << "nothing drawn";
    // The ink's centre must lie within 2 pixels of the translated origin (160, 90), so drawText
    // centres text on the current origin.
    EXPECT_NEAR((b.left + b.right) * 0.5, 160, 2);
    EXPECT_NEAR((b.top + b.bottom) * 0.5, 90, 2);
    // The ink lies within the measured width, less only the side bearings.
    const int ink = b.right - b.left + 1;
    EXPECT_LE(ink, FontTools::font.stringWidth("HOH") + 1);
    // E.g. a measured width of 100 allows ink from 85 to 101 pixels wide.
    EXPECT_GE(ink, FontTools::font.stringWidth("HOH") * 0.85f);
}

TEST_F(DisplayTest, MissingFontDrawsNothing) {
    FontTools::loadFont("no-such-font.ttf", 64);
    EXPECT_FALSE(FontTools::font.isLoaded());
    ofTestBeginFrame();
    ofSetColor(0, 0, 0);
    FontTools::drawText("HOH");
    // The threshold of 250 catches even faint antialiased pixels, so any drawing at all would fail
    // the test.
    const Box b = inkBox(ofTestReadPixels(), [](int r, int, int) { return r < 250; });
    EXPECT_LT(b.right, 0);
}

// Each line stands on its own dark backdrop from the top left margin, clear
// of the border band: the status, the title in green, the messages in blue,
// then the notice in white.
TEST_F(DisplayTest, LinesStackFromTheTopLeftMarginEachOnABackdrop) {
    FontTools::loadFont(kFont, 64);
    ASSERT_TRUE(FontTools::uiFont.isLoaded());
    DebugDisplay::status = "sounds not played, too many at once: 3";
    DebugDisplay::title = "TITLE";
    DebugDisplay::messages = {"ONE"};
    ofTestSetElapsedTimeMillis(1000);
    DebugDisplay::notify("undo: sphere deleted", 3000);
    ofTestBeginFrame();
    DebugDisplay::draw();
    const std::vector<unsigned char> px = ofTestReadPixels();
    // step is one backdrop's line height plus a 2-pixel gap between backdrops.
    const float margin = ScreenText::margin(), step = ScreenText::lineHeight() + 2;
    const Box dark = inkBox(px, [](int r, int g, int b) { return r < 110 && g < 110 && b < 110; });
    EXPECT_NEAR(dark.left, margin, 1);
    EXPECT_NEAR(dark.top, margin, 1);
    // With margin 10 and step 20, four backdrops end at 10 + 80 - 2 = 88, since no gap follows the
    // last one.
    EXPECT_NEAR(dark.bottom + 1, margin + 4 * step - 2, 2) << "four lines";
    // Maps a box's top edge to the index of the backdrop it falls in.
    auto rowOf = [&](const Box& b) { return int((b.top - margin) / step); };
    const Box green =
        inkBox(px, [](int r, int g, int b) { return g > 150 && g - r > 50 && g - b > 50; });
    // This test matches both the status line and the message, so the top of its box gives row 0
    // and its bottom gives row 2.
    const Box blue =
        inkBox(px, [](int r, int g, int b) { return b > 180 && b - r > 50 && g < 230; });
    ASSERT_GE(green.right, 0);
    ASSERT_GE(blue.right, 0);
    EXPECT_EQ(rowOf(blue), 0) << "the status line comes first";
    EXPECT_EQ(rowOf(green), 1);
    EXPECT_EQ(int((blue.bottom - margin) / step), 2) << "the message";
    // The white notice is below them; the white canvas outside counts too, so
    // only the rows inside the backdrops are looked at.
    int noticeInk = 0;
    // Only the fourth backdrop's rows and the left half are counted, where white can only be the
    // notice's text.
    for (int y = int(margin + 3 * step); y < int(margin + 4 * step - 2); ++y) {
        for (int x = int(margin); x < W / 2; ++x) {
            const unsigned char* p = &px[(static_cast<size_t>(y) * W + x) * 4];
            noticeInk += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    }
    EXPECT_GT(noticeInk, 20);
}

TEST_F(DisplayTest, ANoticeShowsForItsTime) {
    FontTools::loadFont(kFont, 64);
    ofTestSetElapsedTimeMillis(5000);
    DebugDisplay::notify("undo: sphere deleted", 3000);
    // Dark pixels, whose r + g + b is below 330, belong to a backdrop.
    auto backdropRows = [] {
        ofTestBeginFrame();
        DebugDisplay::draw();
        return inkBox(ofTestReadPixels(), [](int r, int g, int b) { return r + g + b < 330; });
    };
    // The notice set at 5000 ms for 3000 ms still shows at 7999 ms and is gone at 8000 ms.
    ofTestAdvanceMillis(2999);
    EXPECT_GE(backdropRows().right, 0);
    ofTestAdvanceMillis(1);
    EXPECT_LT(backdropRows().right, 0);
    EXPECT_EQ(DebugDisplay::currentNotice(), "");
}

TEST_F(DisplayTest, EmptyDisplayDrawsNothing) {
    FontTools::loadFont(kFont, 64);
    ofTestBeginFrame();
    DebugDisplay::draw();
    // 760 is just below white's 765, so any pixel that is not pure white counts as drawn.
    const Box ink = inkBox(ofTestReadPixels(), [](int r, int g, int b) { return r + g + b < 760; });
    EXPECT_LT(ink.right, 0);
}

// The open help picture covers the corner's indicators and lasting marks, so
// that its own text there stays readable; a notice still shows over it.
TEST_F(DisplayTest, TheOpenHelpCoversTheCornerMarksButNotTheNotices) {
    // The help picture is copied into the temp data folder so that setup can read it.
    std::filesystem::copy_file(std::string(REPO_DATA_DIR) + "/info_p.png", path("info_p.png"));
    testApp app;
    app.setup();
    FontTools::loadFont(kFont, 64);
    ASSERT_TRUE(app.scene.infoScreen.isOpen);
    ASSERT_GT(app.scene.infoScreen.width, 0) << "the help picture was not read";
    ofTestSetElapsedTimeMillis(20000);
    app.levelIndicator.update(2, 0.05f, 20000);  // just changed: in full
    app.marks.silent = app.marks.notSaved = true;
    app.notice.lines.clear();
    auto frame = [&](bool whole) {
        ofTestBeginFrame();
        // The scene alone against the whole app: pixels that differ are what the app draws over
        // the scene.
        whole ? app.draw() : app.scene.draw();
        return ofTestReadPixels();
    };
    auto differing = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                        int x0, int x1, int y0) {
        int n = 0;
        for (int y = y0; y < H; ++y) {
            for (int x = x0; x < x1; ++x) {
                const size_t i = (static_cast<size_t>(y) * W + x) * 4;
                n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        }
        return n;
    };
    // Only the rows from the marks' row to the bottom, in the right half, are compared.
    const int top = static_cast<int>(StatusMarks::rowTop());
    EXPECT_EQ(differing(frame(false), frame(true), W / 2, W, top), 0)
        << "the indicator, the tempo or a mark shows over the help";

    app.notice.show("Scene not saved: disk full");
    // The notice lies in the left half and must change more than 50 pixels there.
    EXPECT_GT(differing(frame(false), frame(true), 0, W / 2, top), 50) << "the notice is hidden";
    ofTestUseRealClock();
}

// A notice too long for its row stops short of the red "not saved" mark and
// "no sound": the marks' pixels are those of a frame without notices, and
// the notice still shows, shortened, left of them (two notices, so that one
// is in the marks' row).
TEST_F(DisplayTest, ALongNoticeIsShortenedBeforeTheMarks) {
    testApp app;
    app.setup();
    FontTools::loadFont(kFont, 64);
    app.scene.infoScreen.isOpen = false;
    app.notice.lines.clear();
    ofTestSetElapsedTimeMillis(20000);
    auto frame = [&] {
        ofTestBeginFrame();
        app.draw();
        return ofTestReadPixels();
    };
    // h is one text line, the height of the marks' row.
    const int top = int(StatusMarks::rowTop()), h = int(ScreenText::lineHeight());
    auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                         int x0, int x1) {
        // Lists each column in [x0, x1) in which any pixel of the marks' row differs between the
        // frames, left to right.
        std::vector<int> columns;
        for (int x = x0; x < x1; ++x) {
            for (int y = top; y < top + h; ++y) {
                const size_t i = (size_t(y) * W + x) * 4;
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    };
    const std::vector<unsigned char> none = frame();
    app.marks.silent = app.marks.notSaved = true;
    const std::vector<unsigned char> marked = frame();
    const std::vector<int> marks = differing(none, marked, 0, W);
    ASSERT_FALSE(marks.empty()) << "no marks drawn";
    // The first differing column is the marks' left edge.
    const int marksLeft = marks.front();

    const std::string kept = "Scene not saved: the folder cannot be written; the last save is kept.";
    app.notice.show(kept);
    app.notice.show(kept);
    const std::vector<unsigned char> shown = frame();
    // From the marks' left edge to the right, the frame with notices must equal the frame with the
    // marks alone.
    EXPECT_TRUE(differing(marked, shown, marksLeft, W).empty()) << "a notice covers a mark";
    EXPECT_GT(differing(marked, shown, 0, marksLeft).size(), 50u) << "no notice in the marks' row";
    ofTestUseRealClock();
}
