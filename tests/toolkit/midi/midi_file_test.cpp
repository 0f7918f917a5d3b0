#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ofMidiFile.h"

TEST(MidiFile, EventsComeBackOnTheirFrames) {
    ofMidiFile file(48000);
    ofMidiEvent a[] = {{0, 3, {0x99, 36, 100}}, {255, 3, {0x89, 36, 0}}};
    ofMidiEvent b[] = {{17, 1, {0xF8, 0, 0}}};
    file.add(0, a, 2);
    file.add(4800, b, 1);
    // A gap beyond what one delta can hold (about 93 minutes at 48 kHz).
    const std::uint64_t far = 0x10000000ull + 4817;
    file.add(far, a, 1);
    std::vector<ofMidiFile::Stamped> events;
    int tpq = 0, upq = 0;
    ASSERT_TRUE(ofMidiFile::parse(file.bytes(far + 1000), events, tpq, upq));
    // At 120 BPM and 48 kHz one tick is one frame.
    EXPECT_EQ(tpq, 24000);
    EXPECT_EQ(upq, 500000);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].tick, 0u);
    EXPECT_EQ(events[0].bytes, (std::vector<std::uint8_t>{0x99, 36, 100}));
    EXPECT_EQ(events[1].tick, 255u);
    EXPECT_EQ(events[2].tick, 4817u);
    EXPECT_EQ(events[2].bytes, (std::vector<std::uint8_t>{0xF8}));
    EXPECT_EQ(events[3].tick, far);
}

// The file carries the tempo it is given, in whole microseconds a quarter,
// and every event, near the start or hours in, comes back within half a tick
// of the frame it was added on, read through that tempo and division; a tick
// is never longer than 184 us (at 20 BPM), so no note is 0.1 ms off.
TEST(MidiFile, TheTempoIsWrittenAndEventsStayWithinAFrame) {
    struct Case {
        int rate;
        double bpm;
        int micros;
    };
    for (Case c : {Case{48000, 120, 500000}, Case{48000, 97.3, 616650}, Case{44100, 20, 3000000},
                   Case{96000, 300, 200000}, Case{192000, 83.5563, 718079}}) {
        SCOPED_TRACE(c.bpm);
        ofMidiFile file(c.rate, c.bpm);
        const std::uint64_t frames[] = {0, 1, 12345, 777777, std::uint64_t(c.rate) * 3 * 3600 + 7};
        ofMidiEvent on = {0, 3, {0x99, 36, 100}};
        for (std::uint64_t f : frames) file.add(f, &on, 1);
        std::vector<ofMidiFile::Stamped> events;
        int tpq = 0, upq = 0;
        ASSERT_TRUE(ofMidiFile::parse(file.bytes(frames[4] + 10), events, tpq, upq));
        EXPECT_EQ(upq, c.micros);
        EXPECT_LE(tpq, 0x7FFF);
        ASSERT_EQ(events.size(), 5u);
        const double tick = double(upq) / tpq / 1e6;
        EXPECT_LE(tick, 184e-6);
        for (std::size_t i = 0; i < 5; ++i) {
            const double seconds = double(events[i].tick) * tick;
            EXPECT_LE(std::fabs(seconds - double(frames[i]) / c.rate), tick / 2 + 1e-9)
                << frames[i];
        }
    }
}
