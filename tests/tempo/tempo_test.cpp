// The tempo room: BPM to ball speed, the tempo keys' steps, tap tempo, the
// musical time a tempo change bends, and grid snapping.
#include "Tempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

}  // namespace

// One 40-unit step is a sixteenth note: a 2-step ball's impacts come every
// eighth note. Without a tempo the balls keep 0.7 units/ms, shown as 83.56.
TEST(Tempo, SpeedForATempo) {
    struct Case {
        double bpm, speed, twoStepMillis;
    };
    for (const Case& c : {Case{20, 0.1675516, 1500}, Case{83.56, 0.7000306, 359.0234},
                          Case{120, 1.0053096, 250}, Case{300, 2.5132741, 100}}) {
        SCOPED_TRACE(c.bpm);
        EXPECT_NEAR(Tempo::speedFor(c.bpm), c.speed, 1e-6);
        Tempo t;
        t.setBpm(c.bpm, 0);
        EXPECT_NEAR(t.speed(), c.speed, 1e-6);
        // A ball's impacts come every pi x track / speed ms.
        EXPECT_NEAR(pi * 80 / t.speed(), c.twoStepMillis, 1e-3);
    }
    Tempo none;
    EXPECT_FALSE(none.isSet());
    EXPECT_EQ(none.speed(), double(0.7f));
    EXPECT_NEAR(none.bpm(), 83.556, 1e-3);
    EXPECT_EQ(none.rate(), 1.0);
    EXPECT_NEAR(Tempo::sixteenthMusical(), 179.52, 0.01);
}

TEST(Tempo, KeySteps) {
    struct Case {
        double from;
        int direction;
        bool fine;
        double to;
    };
    const Case cases[] = {
        {Tempo::freeBpm(), 1, false, 84},
        {Tempo::freeBpm(), -1, false, 83},
        {Tempo::freeBpm(), 1, true, 83.6},
        {Tempo::freeBpm(), -1, true, 83.5},
        {120, 1, false, 121},
        {120, -1, true, 119.9},
        {119.9, 1, true, 120},
        {100.3, 1, false, 101},
        {20, -1, false, 20},
        {300, 1, true, 300},
        {20.05, -1, true, 20},
        {299.5, 1, false, 300},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(Tempo::stepped(c.from, c.direction, c.fine), c.to)
            << c.from << " " << c.direction << " " << c.fine;
    }
    // 37 presses of + from the start reach 120 exactly.
    double bpm = Tempo::freeBpm();
    for (int i = 0; i < 37; ++i) bpm = Tempo::stepped(bpm, 1, false);
    EXPECT_EQ(bpm, 120);
}

TEST(TapTempo, MedianOfTheLastFourIntervals) {
    struct Case {
        const char* name;
        std::vector<double> taps;  // ms
        double bpm;                // after the last tap; 0 for none
    };
    const Case cases[] = {
        {"two taps are not enough", {0, 600}, 0},
        {"three regular taps", {0, 600, 1200}, 100},
        {"regular taps", {0, 600, 1200, 1800, 2400, 3000}, 100},
        {"one late tap", {0, 600, 1200, 1900, 2400}, 100},
        {"an early tap among the last four", {0, 500, 1000, 1400, 1900, 2400}, 120},
        {"only the last four count", {0, 1000, 2000, 2500, 3000, 3500, 4000}, 120},
        {"a pause over 2 s starts afresh", {0, 600, 1200, 3300, 3800}, 0},
        {"and then counts the new taps", {0, 600, 1200, 3300, 3800, 4300}, 120},
        {"a pause of exactly 2 s still counts", {0, 2000, 4000}, 30},
        {"faster than 300 BPM", {0, 100, 200, 300}, 300},
    };
    for (const Case& c : cases) {
        TapTempo tap;
        double bpm = -1;
        for (double t : c.taps) bpm = tap.tap(t);
        EXPECT_DOUBLE_EQ(bpm, c.bpm) << c.name;
    }
}

// A tempo change bends musical time at the moment it is made: before it
// nothing moves, after it musical time runs at the new rate, and the beat
// position goes on from where it was.
TEST(Tempo, ChangesBendMusicalTimeWithoutAJump) {
    Tempo t;
    EXPECT_EQ(t.musicalAt(1234.5), 1234.5);
    t.setBpm(120, 1000);
    const double rate = 120 / Tempo::freeBpm();
    EXPECT_DOUBLE_EQ(t.musicalAt(1000), 1000);
    EXPECT_DOUBLE_EQ(t.musicalAt(1500), 1000 + 500 * rate);
    const double beatsAt2000 = t.beatsAt(2000);
    t.setBpm(60, 2000);
    EXPECT_DOUBLE_EQ(t.beatsAt(2000), beatsAt2000);
    // At 60 BPM a beat is a second.
    EXPECT_NEAR(t.beatsAt(3000) - beatsAt2000, 1, 1e-12);
    EXPECT_NEAR(t.clockAt(t.musicalAt(2777.25)), 2777.25, 1e-9);
    // Back to no tempo: the balls' own speed again, still without a jump.
    const double m = t.musicalAt(5000);
    t.clear(5000);
    EXPECT_DOUBLE_EQ(t.musicalAt(5000), m);
    EXPECT_DOUBLE_EQ(t.musicalAt(6000), m + 1000);
    // Out of range and nonsense.
    t.setBpm(1000, 6000);
    EXPECT_EQ(t.bpm(), 300);
    t.setBpm(NAN, 6000);
    EXPECT_EQ(t.bpm(), 300);
}

// A change made for a moment ahead bends musical time only from then on: up
// to it the old tempo holds, so what is drawn now does not move; a second
// change on the same moment replaces the first.
TEST(Tempo, AChangeAheadHoldsTheOldTempoUntilItsMoment) {
    Tempo t;
    t.setBpm(100, 0);
    const double before = t.musicalAt(1000);
    t.setBpm(120, 1040);
    EXPECT_DOUBLE_EQ(t.musicalAt(1000), before);
    EXPECT_DOUBLE_EQ(t.musicalAt(1040), 1040 * 100 / Tempo::freeBpm());
    t.setBpm(150, 1040);
    EXPECT_DOUBLE_EQ(t.musicalAt(1000), before);
    EXPECT_DOUBLE_EQ(t.lineBefore().rate, 100 / Tempo::freeBpm());
    EXPECT_NEAR(t.musicalAt(1140) - t.musicalAt(1040), 100 * 150 / Tempo::freeBpm(), 1e-9);
    for (double m : {500.0, 1200.0, 3000.0}) EXPECT_NEAR(t.musicalAt(t.clockAt(m)), m, 1e-9);
}

// A sync session's beat met at a change ahead: up to the change musical time
// runs as it did, from it on it is shifted, and clock and musical time still
// map onto each other on both sides.
TEST(Tempo, AShiftAtAChangeMovesOnlyWhatFollowsIt) {
    Tempo t;
    t.setBpm(100, 0);
    t.setBpm(120, 1040);
    const double before = t.musicalAt(1000), at = t.musicalAt(1040), after = t.musicalAt(1140);
    t.shiftFromChange(12.5);
    EXPECT_DOUBLE_EQ(t.musicalAt(1000), before);
    EXPECT_DOUBLE_EQ(t.musicalAt(1040), at + 12.5);
    EXPECT_DOUBLE_EQ(t.musicalAt(1140), after + 12.5);
    EXPECT_DOUBLE_EQ(t.lineBefore().clockAt(before), 1000);
    for (double c : {500.0, 1200.0, 3000.0}) EXPECT_NEAR(t.clockAt(t.musicalAt(c)), c, 1e-9);
    // A later change carries the shift on, and keeps it out of its own before-line.
    t.setBpm(90, 2000);
    EXPECT_DOUBLE_EQ(t.lineBefore().musical, after + 12.5 + (2000 - 1140) * t.lineBefore().rate);
    EXPECT_DOUBLE_EQ(t.musicalAt(1140), after + 12.5);
}

// For tracks of 1 to 8 steps and releases anywhere in a period, the snapped
// origin puts every impact on a sixteenth, on the multiples of the ball's own
// period from beat 0 nearest the impacts it would have made; so two balls on
// one track made at different moments strike together.
TEST(Tempo, GridSnappingAtRelease) {
    Tempo t;
    t.setBpm(120, 0);
    t.grid = true;
    const double s = Tempo::sixteenthMusical();
    for (int steps = 1; steps <= 8; ++steps) {
        const double period = pi * 40 * steps / double(0.7f);
        EXPECT_NEAR(period, steps * s, 1e-9);
        for (double into : {0.0, 0.2, 0.49, 0.51, 0.9}) {
            for (double start : {10000.0, -5000.3}) {
                const double release = start + into * period;
                SCOPED_TRACE(testing::Message() << steps << " steps, release " << release);
                const double origin = t.snapOrigin(release, period);
                EXPECT_LE(std::fabs(origin - release), period / 2 + 1e-9);
                for (int k = 0; k < 4; ++k) {
                    const double impact = origin + (0.5 + k) * period;
                    EXPECT_NEAR(std::remainder(impact, s), 0, 1e-6);
                    EXPECT_NEAR(std::remainder(impact, period), 0, 1e-6);
                }
                const double unsnapped = release + period / 2;
                EXPECT_NEAR(origin + period / 2, std::round(unsnapped / period) * period, 1e-6);
            }
        }
    }
    // Grid off, or no tempo: the release stays.
    t.grid = false;
    EXPECT_EQ(t.snapOrigin(10033.7, 2 * s), 10033.7);
    Tempo none;
    none.grid = true;
    EXPECT_EQ(none.snapOrigin(10033.7, 2 * s), 10033.7);
}

// A sync session moves beat 0: the beat position follows, and so does the
// grid new balls snap to; musical time, and with it every ball, stays.
TEST(Tempo, BeatZeroFromASyncSession) {
    Tempo t;
    t.setBpm(120, 0);
    t.grid = true;
    const double m = t.musicalAt(10000);
    t.setBeatAt(7.25, 10000);
    EXPECT_DOUBLE_EQ(t.musicalAt(10000), m);
    EXPECT_NEAR(t.beatsAt(10000), 7.25, 1e-12);
    EXPECT_NEAR(t.beatsAt(10500), 8.25, 1e-12);
    // A 2-step ball let go at 10 s strikes on the session's sixteenths.
    const double s = Tempo::sixteenthMusical();
    const double origin = t.snapOrigin(m, 2 * s);
    for (int k = 0; k < 3; ++k) {
        const double beats = t.beatsAt(t.clockAt(origin + (0.5 + k) * 2 * s));
        EXPECT_NEAR(std::remainder(beats * 4, 1.0), 0, 1e-9) << k;
    }
}
