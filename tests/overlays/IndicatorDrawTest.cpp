// The recording indicator and the notices, read back from an offscreen frame.
#include <gtest/gtest.h>

#include <vector>

#include "Notice.h"
#include "Recorder.h"
#include "ofMain.h"
#include "ofTestSupport.h"

namespace {

class IndicatorDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 400, H = 240;
    std::vector<unsigned char> px;

    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofBackground(100, 100, 100);
        ofTestSetElapsedTimeMillis(1000);
    }
    void TearDown() override {
        ofTestUseRealClock();
        ofTestDestroyContext();
    }
    const unsigned char* at(int x, int y) const { return &px[(std::size_t(y) * W + x) * 4]; }
    // Pixels of the rectangle whose colour is strongly red.
    int redPixels(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += at(x, y)[0] > 180 && at(x, y)[1] < 60;
        }
        return n;
    }
};

}  // namespace

TEST_F(IndicatorDrawTest, ARedDotAndTheElapsedTimeShowOnlyWhileRecording) {
    Recorder recorder;
    recorder.seconds = 75;
    ofTestBeginFrame();
    recorder.draw();
    px = ofTestReadPixels();
    EXPECT_EQ(redPixels(0, 0, W, 80), 0);

    recorder.recording = true;
    ofTestBeginFrame();
    recorder.draw();
    px = ofTestReadPixels();
    const int dotX = W - 130, dotY = 40;
    EXPECT_GT(at(dotX, dotY)[0], 200);
    EXPECT_LT(at(dotX, dotY)[1], 30);
    // The time "1:15" in red to the right of the dot, nothing below the corner.
    EXPECT_GT(redPixels(dotX + 15, dotY - 15, W, dotY + 15), 40);
    EXPECT_EQ(redPixels(0, 80, W, H), 0);
}

TEST_F(IndicatorDrawTest, NoticesShowBottomLeftAndFadeOut) {
    Notice notice;
    notice.show("Not added: junk.wav (not a sound file)");
    ofTestBeginFrame();
    notice.draw();
    px = ofTestReadPixels();
    // A light box with dark red text near the bottom left corner.
    const int boxY = H - 40 - 26 + 2;
    EXPECT_GT(at(36, boxY)[0], 180);
    int text = 0;
    for (int y = boxY; y < H - 40; ++y) {
        for (int x = 40; x < 200; ++x) text += at(x, y)[0] < 200 && at(x, y)[1] < 40;
    }
    EXPECT_GT(text, 40);
    EXPECT_LT(at(W - 5, 5)[0], 110);  // the rest untouched

    ofTestSetElapsedTimeMillis(1000 + Notice::showMillis + Notice::fadeMillis);
    ofTestBeginFrame();
    notice.draw();
    px = ofTestReadPixels();
    EXPECT_EQ(at(36, boxY)[0], 100);
}
