#include <gtest/gtest.h>

#include "MidiClockSync.h"
#include "Tempo.h"

// One line for a steady tempo; a new one for a new tempo, from the frame the
// change takes effect on and with the beat kept there, or for a beat moved by
// more than a frame (a sync session).
TEST(MidiClockSync, SendsALineOnlyWhenTheBeatsMove) {
    constexpr int rate = 48000;
    Tempo tempo;
    tempo.setBpm(120, 20);
    MidiClockSync clock;
    ASSERT_TRUE(clock.update(tempo, rate));
    EXPECT_DOUBLE_EQ(clock.line().framesPerBeat, 24000);
    EXPECT_DOUBLE_EQ(clock.line().frame0, 960);
    EXPECT_NEAR(clock.line().beat0, tempo.beatsAt(20), 1e-12);
    for (int k = 1; k < 10; ++k) EXPECT_FALSE(clock.update(tempo, rate)) << k;

    // A new tempo that sounds from 2000 ms on: the beat there stays, the beats come faster.
    const double beatThere = tempo.beatsAt(2000);
    tempo.setBpm(150, 2000);
    ASSERT_TRUE(clock.update(tempo, rate));
    EXPECT_DOUBLE_EQ(clock.line().frame0, 96000);
    EXPECT_DOUBLE_EQ(clock.line().framesPerBeat, 19200);
    EXPECT_NEAR(clock.line().beat0, beatThere, 1e-9);

    // A session's beat a fraction of a frame away changes nothing; a whole beat does.
    tempo.setBeatAt(tempo.beatsAt(2500) + 0.5 / 19200, 2500);
    EXPECT_FALSE(clock.update(tempo, rate));
    tempo.setBeatAt(0.5, 2000);
    EXPECT_TRUE(clock.update(tempo, rate));
    EXPECT_NEAR(clock.line().beat0, 0.5, 1e-9);
}
