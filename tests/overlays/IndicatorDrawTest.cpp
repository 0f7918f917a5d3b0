// The recording indicator and the notices, read back from an offscreen frame.
#include <gtest/gtest.h>

#include <vector>

#include "FontTools.h"
#include "LevelIndicator.h"
#include "Notice.h"
#include "Orbiloom.h"
#include "Recorder.h"
#include "ScreenText.h"
#include "TempoDisplay.h"
#include "ofMain.h"
#include "ofTestSupport.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class IndicatorDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 400, H = 240;
    std::vector<unsigned char> px;

    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        Orbiloom::setClassTunables();
        FontTools::loadFont(kFont, 64);
        if (!FontTools::uiFont.isLoaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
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
    EXPECT_EQ(redPixels(0, 0, W, H), 0);

    recorder.recording = true;
    ofTestBeginFrame();
    recorder.draw();
    px = ofTestReadPixels();
    // In the top right corner inside the margins: the dot, then the time "1:15"
    // in light red to its right, nothing below the row.
    const int top = int(ScreenText::margin()), h = int(ScreenText::lineHeight());
    const int right = W - int(ScreenText::margin());
    int dotX = -1;
    for (int x = 0; x < W && dotX < 0; ++x) {
        if (at(x, top + h / 2)[0] > 200 && at(x, top + h / 2)[1] < 30) dotX = x;
    }
    ASSERT_GE(dotX, 0) << "no red dot";
    EXPECT_GT(dotX, W / 2);
    int timeInk = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = dotX + 20; x < right; ++x) timeInk += at(x, y)[0] > 200 && at(x, y)[1] > 60;
    }
    EXPECT_GT(timeInk, 20);
    EXPECT_EQ(at(right + 2, top + h / 2)[0], 100) << "the margin stays clear";
    EXPECT_EQ(redPixels(0, top + h + 1, W, H), 0);
}

TEST_F(IndicatorDrawTest, NoticesShowBottomLeftAndFadeOut) {
    Notice notice;
    notice.show("Not added: junk.wav (not a sound file)");
    ofTestBeginFrame();
    notice.draw();
    px = ofTestReadPixels();
    // A dark backdrop with light orange text from the bottom left margin.
    const int margin = int(ScreenText::margin()), h = int(ScreenText::lineHeight());
    const int top = H - margin - h - 2;
    EXPECT_LT(at(margin + 2, top + 2)[0], 60);
    int text = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = margin; x < W - margin; ++x) text += at(x, y)[0] > 200 && at(x, y)[2] < 180;
    }
    EXPECT_GT(text, 40);
    EXPECT_EQ(at(W - 5, 5)[0], 100);  // the rest untouched
    EXPECT_EQ(at(margin - 2, top + 2)[0], 100);

    ofTestSetElapsedTimeMillis(1000 + Notice::showMillis + Notice::fadeMillis);
    ofTestBeginFrame();
    notice.draw();
    px = ofTestReadPixels();
    EXPECT_EQ(at(margin + 2, top + 2)[0], 100);
}

// One format, so a tempo reads the same before and after a restart: 116.8
// from the keys, and as it comes back a hair off (from the scene file's six
// digits, a session's whole microseconds a beat, the frames' rate).
TEST(TempoDisplayText, TheTempoAsAMusicianReadsIt) {
    Tempo tempo;
    EXPECT_EQ(TempoDisplay::text(tempo), "83.56 BPM");
    tempo.grid = true;  // no snapping without a tempo
    EXPECT_EQ(TempoDisplay::text(tempo), "83.56 BPM");
    tempo.setBpm(120, 0);
    EXPECT_EQ(TempoDisplay::text(tempo), "120.00 BPM  grid");
    tempo.grid = false;
    for (double bpm : {116.8, 116.80003, 116.7999, 60e6 / 513699}) {
        tempo.setBpm(bpm, 0);
        EXPECT_EQ(TempoDisplay::text(tempo), "116.80 BPM") << bpm;
    }
    tempo.setBpm(137.25, 0);
    EXPECT_EQ(TempoDisplay::text(tempo), "137.25 BPM");
}

// The beat light flashes red on every quarter note and is dark between them;
// the tempo's text stands between it and the level indicator, in its row.
TEST_F(IndicatorDrawTest, TheBeatLightFlashesOnEveryQuarterNote) {
    Tempo tempo;
    tempo.setBpm(120, 0);
    const ofRectangle light = TempoDisplay::lightBox(tempo);
    const ofRectangle level = LevelIndicator::dotsBox();
    EXPECT_EQ(light.y, level.y);
    EXPECT_GT(light.x, 0);
    auto draw = [&](double millis) {
        ofTestBeginFrame();
        TempoDisplay::draw(tempo, millis);
        px = ofTestReadPixels();
    };
    auto redInLight = [&] {
        return redPixels(int(light.x), int(light.y), int((light.x + light.width)),
                         int((light.y + light.height)));
    };
    for (double beat : {0.0, 500.0, 1500.0}) {
        SCOPED_TRACE(beat);
        draw(beat + 10);
        EXPECT_GT(redInLight(), 40);
        draw(beat + 300);
        EXPECT_EQ(redInLight(), 0);
    }
    // White text on its backdrop from the light to the indicator's names, none beyond.
    auto whitePixels = [&](float x0, float x1) {
        int n = 0;
        for (int y = int(light.y); y < int((light.y + light.height)); ++y) {
            for (int x = int(x0); x < int(x1); ++x) n += at(x, y)[0] > 200 && at(x, y)[2] > 200;
        }
        return n;
    };
    EXPECT_GT(whitePixels((light.x + light.width), LevelIndicator::left()), 40);
    EXPECT_EQ(whitePixels(LevelIndicator::left(), float(W)), 0);
    EXPECT_EQ(at(5, 5)[0], 100);
}
