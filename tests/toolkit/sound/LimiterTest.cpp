// The output stage's limiter on its own: clean below the ceiling, clean and
// under the ceiling above it, one gain for both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ToneFit.h"
#include "ofSoundLimiter.h"

using namespace tonefit;

namespace {

// A stereo sine at the level (dBFS) through a limiter at 48 kHz, 1 s; the
// left side of its second half, where the gain has settled.
std::vector<float> limitSine(double dBFS, double hz, ofSoundLimiter& lim, double rightShare = 1) {
    const int n = 48000;
    const double a = std::pow(10.0, dBFS / 20);
    std::vector<float> x(2 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        x[2 * std::size_t(i)] = float(a * std::sin(2 * M_PI * hz * i / 48000));
        x[2 * std::size_t(i) + 1] = float(rightShare) * x[2 * std::size_t(i)];
    }
    lim.process(x.data(), n);
    return x;
}

// -0.4 dBFS passes untouched, only later by the look-ahead; +6 dBFS comes out
// under the ceiling with its distortion and noise 60 dB down, at 1 kHz and
// at 100 Hz, whose peaks lie further apart than the look-ahead.
TEST(SoundLimiter, BelowTheCeilingUntouchedAboveItCleanAndUnder) {
    struct Case {
        double dBFS, hz, thdN;
    };
    for (const Case& c : {Case{-0.4, 997, -100}, Case{6, 997, -60}, Case{6, 100, -60}}) {
        SCOPED_TRACE(::testing::Message() << c.dBFS << " dBFS, " << c.hz << " Hz");
        ofSoundLimiter lim(48000);
        ASSERT_EQ(lim.delayFrames(), 96);
        std::vector<float> y = limitSine(c.dBFS, c.hz, lim);
        float top = 0;
        for (float v : y) top = std::fmax(top, std::fabs(v));
        EXPECT_LE(top, ofSoundLimiter::ceiling);
        const std::size_t half = y.size() / 4;
        Fit f = fitTone(y.data() + 2 * half, half, 2, c.hz / 48000);
        EXPECT_LE(dB(f.residual / (f.amplitude / std::sqrt(2.0))), c.thdN);
        if (c.dBFS < 0) {
            const double a = std::pow(10.0, c.dBFS / 20);
            for (int i = 96; i < 48000; i += 997) {
                ASSERT_EQ(y[2 * std::size_t(i)],
                          float(a * std::sin(2 * M_PI * c.hz * (i - 96) / 48000)))
                    << "frame " << i;
            }
            EXPECT_EQ(lim.takeLowestGain(), 1.0f);
        } else {
            EXPECT_NEAR(dB(lim.takeLowestGain()), -6.1, 0.2);
        }
    }
}

// A peak on one side lowers both by the same gain: the right side, at half
// the left's level, keeps exactly that share.
TEST(SoundLimiter, BothSidesShareOneGain) {
    ofSoundLimiter lim(48000);
    std::vector<float> y = limitSine(6, 997, lim, 0.5);
    for (std::size_t i = 0; i < y.size(); i += 2) ASSERT_EQ(y[i + 1], 0.5f * y[i]) << i / 2;
}

// A lone full-scale spike after silence: the gain falls over the look-ahead
// before it, so nothing passes the ceiling and nothing jumps.
TEST(SoundLimiter, ASpikeIsMetByARampNotACut) {
    ofSoundLimiter lim(48000);
    std::vector<float> x(2 * 1000, 0.0f);
    for (int i = 300; i < 1000; ++i) x[2 * std::size_t(i)] = x[2 * std::size_t(i) + 1] = 0.5f;
    x[2 * 500] = x[2 * 500 + 1] = 4.0f;
    lim.process(x.data(), 1000);
    EXPECT_NEAR(x[2 * 596], ofSoundLimiter::ceiling, 1e-6f);
    float jump = 0;
    for (int i = 400; i < 1000; ++i) {
        EXPECT_LE(x[2 * std::size_t(i)], ofSoundLimiter::ceiling);
        if (i != 596 && i != 597) jump = std::fmax(jump, std::fabs(x[2 * i] - x[2 * i - 2]));
    }
    EXPECT_LT(jump, 0.01f) << "the level of the steady part glides";
    EXPECT_EQ(x[2 * 499], 0.5f) << "untouched before the look-ahead meets the spike";
    EXPECT_LT(x[2 * 500], 0.5f) << "the ramp begins 2 ms before it";
}

}  // namespace
