#include <gtest/gtest.h>

#include "MidiClockSync.h"
#include "Tempo.h"

// One line for a steady tempo however the frames are read; a new one for a
// new tempo or a moved beat, with the beat kept where it was.
TEST(MidiClockSync, SendsALineOnlyWhenTheBeatsMove) {
    Tempo tempo;
    tempo.setBpm(120, 0);
    const double beatAtStart = tempo.beatsAt(0);
    MidiClockSync clock;
    constexpr int rate = 48000;
    ASSERT_TRUE(clock.update(tempo, 0, 960, rate));
    EXPECT_DOUBLE_EQ(clock.line().framesPerBeat, 24000);
    EXPECT_DOUBLE_EQ(clock.line().frame0, 960);
    EXPECT_NEAR(clock.line().beat0, tempo.beatsAt(0), 1e-12);

    // Frames read a little off the exact line (callback jitter) change nothing.
    for (int k = 1; k < 100; ++k) {
        const double ms = k * 16.7;
        EXPECT_FALSE(clock.update(tempo, ms, 960 + ms * 48 + (k % 2 ? 0.6 : -0.6), rate)) << k;
    }
    // A new tempo: the beat at that moment stays, the beats come faster.
    tempo.setBpm(150, 2000);
    ASSERT_TRUE(clock.update(tempo, 2000, 960 + 96000, rate));
    EXPECT_DOUBLE_EQ(clock.line().framesPerBeat, 19200);
    EXPECT_NEAR(clock.line().beat0, beatAtStart + 4, 1e-9);
    // The beat moved by a sync session.
    tempo.setBeatAt(0.5, 2000);
    EXPECT_TRUE(clock.update(tempo, 2000, 960 + 96000, rate));
    EXPECT_NEAR(clock.line().beat0, 0.5, 1e-9);
}
