#include <gtest/gtest.h>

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
    // One tick is one frame: ticks per quarter / microseconds per quarter = rate.
    EXPECT_EQ(tpq, 24000);
    EXPECT_EQ(upq, 500000);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].frame, 0u);
    EXPECT_EQ(events[0].bytes, (std::vector<std::uint8_t>{0x99, 36, 100}));
    EXPECT_EQ(events[1].frame, 255u);
    EXPECT_EQ(events[2].frame, 4817u);
    EXPECT_EQ(events[2].bytes, (std::vector<std::uint8_t>{0xF8}));
    EXPECT_EQ(events[3].frame, far);
}

TEST(MidiFile, RatesMapOneTickToOneFrame) {
    for (int rate : {44100, 48000, 96000, 192000}) {
        ofMidiFile file(rate);
        std::vector<ofMidiFile::Stamped> events;
        int tpq = 0, upq = 0;
        ASSERT_TRUE(ofMidiFile::parse(file.bytes(0), events, tpq, upq)) << rate;
        EXPECT_LE(tpq, 0x7FFF);
        EXPECT_EQ(double(tpq) * 1e6 / upq, double(rate));
    }
}
