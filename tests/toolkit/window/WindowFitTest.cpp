// A window's kept size and place fitted to a screen's usable area, as it opens
// and as it leaves fullscreen.
#include <gtest/gtest.h>

#include "ofAppRunner.h"

TEST(WindowFit, KeptInsideTheUsableAreaButNeverBelowTheMinimum) {
    struct Case {
        const char* what;
        ofRectangle window, area, fitted;
    };
    const ofRectangle screen(0, 0, 1280, 720);
    // Each case expects the window moved back inside the area, and shrunk only when it is larger.
    // For example, {1000, 600, 800, 450} on 1280 by 720 moves to 1280-800=480 and 720-450=270, and
    // on the second screen y becomes 1024-450=574.
    const Case cases[] = {
        {"fits: kept as it is", {100, 50, 800, 450}, screen, {100, 50, 800, 450}},
        {"far too large", {0, 0, 16384, 16384}, screen, {0, 0, 1280, 720}},
        {"larger, centred on the screen", {-320, -180, 1920, 1080}, screen, {0, 0, 1280, 720}},
        {"past the right and bottom edges", {1000, 600, 800, 450}, screen, {480, 270, 800, 450}},
        {"past the left and top edges", {-50, -20, 800, 450}, screen, {0, 0, 800, 450}},
        {"a panel at the top", {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, {0, 32, 1920, 1048}},
        {"a second screen", {2000, 900, 800, 450}, {1920, 0, 1280, 1024}, {2000, 574, 800, 450}},
        {"a screen below the minimum", {10, 10, 1280, 720}, {0, 0, 600, 300}, {0, 0, 640, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two arguments act as a floor on the size. In the last case, a 600 by 300 area
        // still yields 640 by 360, placed at the area's corner.
        ofRectangle got = ofFitWindowToArea(c.window, c.area, 640, 360);
        EXPECT_EQ(got.x, c.fitted.x);
        EXPECT_EQ(got.y, c.fitted.y);
        EXPECT_EQ(got.width, c.fitted.width);
        EXPECT_EQ(got.height, c.fitted.height);
    }
}
