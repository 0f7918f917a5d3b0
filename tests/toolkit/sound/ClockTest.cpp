// The audio clock: the smoothed mapping from stream frames to the program
// clock under callback jitter and a stall, and the exact offline line.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SoundTestSupport.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"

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

TEST(SoundClock, LineFollowsJitteryCallbacksAndAbsorbsAStallWithoutAJump) {
    Schedule s;
    ofSoundClockFilter f(msPerFrame);
    const int warmUp = 24, settled = int(20 * rate / block), total = int(100 * rate / block);
    double worstBefore = 0, worstStep = 0;
    int lastOff = 0;  // the last callback after the stall still 0.1 ms off or more
    for (int i = 0; i < total; ++i) {
        std::uint64_t frame = std::uint64_t(i) * block;
        double predicted = f.millis0 + double(frame - f.frame0) * f.millisPerFrame;
        f.update(s.callbackTime(frame, i), frame);
        if (i <= warmUp) continue;
        // Never a jump: each line starts where the one before stood, and
        // its slope stays within 5 % of the nominal rate (the device runs
        // at its nominal rate here).
        worstStep = std::max(worstStep, std::fabs(f.millis0 - predicted));
        EXPECT_NEAR(f.millisPerFrame / msPerFrame, 1.0, 0.05 + 1e-12) << "callback " << i;
        double error = std::fabs(f.millis0 - s.due(frame, i));
        if (i >= settled && i < s.stallAt) worstBefore = std::max(worstBefore, error);
        if (i >= s.stallAt && error >= 0.1) lastOff = i;
    }
    EXPECT_LT(worstBefore, 0.1) << "ms off after settling";
    EXPECT_LT(worstStep, 1e-9) << "ms jumped";
    double secondsToSettle = (lastOff - s.stallAt) * block / rate;
    EXPECT_LT(secondsToSettle, 40.0) << "to settle after the stall";
    // Absorbing 60 ms at no more than a 5 % bend takes more than a second.
    EXPECT_GT(secondsToSettle, 1.2);
}

// Without a device the line is exact: frame F sounds at origin + F / rate, the
// frames advance only by rendering, and the earliest frame for a new voice is
// the next one to render.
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
    EXPECT_EQ(ofSoundClockEarliestFrame(), 1000u);
    EXPECT_NEAR(ofSoundClockBlockMillis(), 512 / 48.0, 1e-12);
    EXPECT_GT(ofSoundClockLatencyMillis(), ofSoundClockBlockMillis());
    ofSoundResetForTesting();
    EXPECT_EQ(ofSoundClockFramesRendered(), 0u);
    EXPECT_DOUBLE_EQ(ofSoundClockFrameToMillis(0), 0.0);
}

}  // namespace
