// The audio clock: the smoothed mapping from stream frames to the program
// clock under callback jitter and a stall, the start of a stream, and the
// exact offline line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SoundTestSupport.h"
#include "ofAppState.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"
#include "ofSoundStart.h"

namespace {

constexpr double rate = 48000, msPerFrame = 1000.0 / rate;
constexpr int block = 512;

// Callbacks every 512 frames: they come up to 2 ms late at random (as a busy
// machine delays a thread), and once, after 40 s, a stall holds one callback
// back by 80 ms. The sound server plays silence meanwhile, so from then on
// every frame sounds 60 ms later than before: the line has to follow.
struct Schedule {
    std::mt19937 rng{7};
    std::uniform_real_distribution<double> late{0.0, 2.0};
    int stallAt = int(40 * rate / block);
    // The time each frame is due on: the line the filter should find (the
    // jitter's mean, 1 ms, included).
    double due(std::uint64_t frame, int callback) const {
        return 500.0 + 1.0 + double(frame) * msPerFrame + (callback >= stallAt ? 60.0 : 0.0);
    }
    double callbackTime(std::uint64_t frame, int callback) {
        double t = due(frame, callback) - 1.0 + late(rng);
        if (callback == stallAt) t += 20.0;  // the stall itself, beyond the shift
        return t;
    }
};

TEST(SoundClock, LineFollowsJitteryCallbacksAndTakesUpAStallAtOnce) {
    Schedule s;
    ofSoundClockFilter f(msPerFrame);
    const int settled = int(20 * rate / block), total = int(60 * rate / block);
    double worstBefore = 0, worstAfter = 0;
    for (int i = 0; i < total; ++i) {
        std::uint64_t frame = std::uint64_t(i) * block;
        f.update(s.callbackTime(frame, i), frame);
        double error = std::fabs(f.millis0 - s.due(frame, i));
        if (i >= settled && i < s.stallAt) worstBefore = std::max(worstBefore, error);
        // A second after the stall the pictures are back on the sound.
        if (i >= s.stallAt + int(rate / block)) worstAfter = std::max(worstAfter, error);
        EXPECT_NEAR(f.millisPerFrame / msPerFrame, 1.0, 0.08) << "callback " << i;
    }
    EXPECT_LT(worstBefore, 0.1) << "ms off after settling";
    EXPECT_LT(worstAfter, 1.0) << "ms off a second after the stall";
}

// A new stream counts as steady once a few callbacks in a row take frames at
// the device's rate: not during the pause after its first block, nor in the
// burst that refills the server's buffer after it.
TEST(SoundClock, MusicStartsWhenTheStreamTakesFramesSteadily) {
    const double blockMs = 2048 * msPerFrame;
    struct Case {
        const char* name;
        std::vector<double> gaps;  // ms before each callback after the first
        double startsAfter;        // ms from the first callback
    };
    std::vector<double> steady(20, blockMs);
    std::vector<double> held = {1200, 1, 1, 1};
    held.insert(held.end(), steady.begin(), steady.end());
    const Case cases[] = {
        {"steady from the first block", steady, 3 * blockMs},
        {"one block, held 1.2 s, a burst, then steady", held, 1203 + 3 * blockMs},
        {"never steady: starts after the give-up time", std::vector<double>(700, 5.0), 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ofSoundStartDetector d(rate);
        double t = 1000;
        bool started = d.update(t, 2048);
        for (double gap : c.gaps) {
            if (started) break;
            t += gap;
            started = d.update(t, 2048);
        }
        ASSERT_TRUE(started);
        EXPECT_NEAR(d.waitedMillis(), c.startsAfter, 1e-6);
        EXPECT_TRUE(d.update(t + 500, 2048)) << "once steady, for good";
    }
}

// Without a device the line is exact: frame F sounds at origin + F / rate, the
// frames advance only by rendering, and the earliest frame for a new voice is
// the next one to mix, the limiter's look-ahead beyond the frames rendered.
TEST(SoundClock, OfflineLineRunsOnRenderedFramesAndTheSettableOrigin) {
    ofSoundResetForTesting();
    EXPECT_EQ(ofSoundClockFramesRendered(), 0u);
    ofSoundClockSetOfflineOrigin(1000.0);
    EXPECT_DOUBLE_EQ(ofSoundClockFrameToMillis(48000), 2000.0);
    EXPECT_DOUBLE_EQ(ofSoundClockMillisToFrame(1500.0), 24000.0);
    EXPECT_EQ(ofSoundClockFrameAt(1000.0 + 10.0 / 48 + 0.004), 10u) << "nearest frame";
    EXPECT_EQ(ofSoundClockFrameAt(0.0), 0u) << "before frame 0";
    soundtest::render(1000);
    EXPECT_EQ(ofSoundClockFramesRendered(), 1000u);
    EXPECT_EQ(ofSoundClockEarliestFrame(), 1000u + std::uint64_t(ofSoundLookAheadFrames()));
    EXPECT_EQ(ofSoundLookAheadFrames(), 96) << "2 ms";
    ofTestSetElapsedTimeMillisPrecise(2000.0);
    EXPECT_DOUBLE_EQ(ofSoundClockPictureFrame(16.0), 48000.0) << "no display delay offline";
    ofTestUseRealClock();
    ofSoundResetForTesting();
    EXPECT_EQ(ofSoundClockFramesRendered(), 0u);
    EXPECT_DOUBLE_EQ(ofSoundClockFrameToMillis(0), 0.0);
}

}  // namespace
