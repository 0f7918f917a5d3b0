#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "ofMidiSender.h"

namespace {

constexpr int rate = 48000;
constexpr int block = 256;
const int noteFrames = int(std::lround(rate * ofMidiSender::noteMillis / 1000));

struct Hit {
    std::uint64_t frame;
    int tag;
    float gain;
};

struct Sent {
    std::uint64_t frame;
    std::uint8_t b0, b1, b2;
};

// Plays the stream in blocks up to `frames`, handing each hit to the block
// that holds its frame; `cut` ends with every note off on that frame instead.
struct Stream {
    ofMidiMap map;
    ofMidiSender sender{map, rate};
    std::vector<Sent> sent;
    std::uint64_t at = 0;

    void play(const std::vector<Hit>& hits, std::uint64_t frames, std::uint64_t cut = ~0ull) {
        ofMidiEvent events[64];
        std::size_t h = 0;
        for (; at < frames; at += block) {
            sender.begin(at, block, events, 64);
            while (h < hits.size() && hits[h].frame < at + block && hits[h].frame <= cut) {
                sender.onset(int(hits[h].frame - at), hits[h].tag, hits[h].gain);
                ++h;
            }
            const bool last = cut >= at && cut < at + block;
            int n = last ? sender.endAllOff(int(cut - at)) : sender.end();
            for (int i = 0; i < n; ++i) {
                sent.push_back(Sent{at + std::uint64_t(events[i].offset), events[i].bytes[0],
                                    events[i].bytes[1], events[i].bytes[2]});
                if (i > 0) {
                    EXPECT_GE(events[i].offset, events[i - 1].offset) << "out of order";
                }
            }
            if (last) {
                at += block;
                return;
            }
        }
    }
    std::vector<Sent> only(std::uint8_t kind) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if ((s.b0 & 0xF0) == kind || s.b0 == kind) out.push_back(s);
        }
        return out;
    }
};

}  // namespace

TEST(MidiSender, NoteOnOnTheImpactFrameAndOffAFixedLengthLater) {
    Stream s;
    // 300 lands in the second block, 511 on its last frame, 600 in the third.
    s.play({{300, 0, 1.0f}, {511, 1, 0.5f}, {600, 2, 0.004f}, {700, -1, 1.0f}, {800, 3, 0.0f}},
           rate);
    auto ons = s.only(0x90), offs = s.only(0x80);
    ASSERT_EQ(ons.size(), 3u);  // no note for an impact without a sample or without sound
    ASSERT_EQ(offs.size(), 3u);
    const std::uint64_t frames[] = {300, 511, 600};
    const int notes[] = {36, 38, 42}, velocities[] = {127, 64, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ons[i].frame, frames[i]);
        EXPECT_EQ(ons[i].b0, 0x99);  // channel 10
        EXPECT_EQ(ons[i].b1, notes[i]);
        EXPECT_EQ(ons[i].b2, velocities[i]);
        EXPECT_EQ(offs[i].frame, frames[i] + std::uint64_t(noteFrames));
        EXPECT_EQ(offs[i].b0, 0x89);
        EXPECT_EQ(offs[i].b1, notes[i]);
    }
    EXPECT_EQ(s.sender.sounding(), 0);
}

TEST(MidiSender, RetriggeredKeyEndsBeforeItSoundsAgain) {
    Stream s;
    const std::uint64_t second = 300 + std::uint64_t(noteFrames) / 2;
    s.play({{300, 0, 1.0f}, {second, 0, 1.0f}, {second, 0, 1.0f}}, rate);
    // Every on has exactly one off, and the key is never on twice.
    int on = 0;
    for (const Sent& e : s.sent) {
        if ((e.b0 & 0xF0) == 0x90) {
            EXPECT_EQ(++on, 1) << "at frame " << e.frame;
        }
        if ((e.b0 & 0xF0) == 0x80) {
            EXPECT_EQ(--on, 0) << "at frame " << e.frame;
        }
    }
    EXPECT_EQ(on, 0);
    auto offs = s.only(0x80);
    ASSERT_EQ(offs.size(), 3u);
    EXPECT_EQ(offs[0].frame, second);
    EXPECT_EQ(offs[1].frame, second);
    EXPECT_EQ(offs[2].frame, second + std::uint64_t(noteFrames));
}

TEST(MidiSender, EndingSilencesEveryNoteAndStopsTheClock) {
    Stream s;
    s.sender.setClock(true, ofMidiBeatLine{});
    std::vector<Hit> hits;
    for (int i = 0; i < 40; ++i) hits.push_back({std::uint64_t(1000 + 97 * i), i % 5, 0.8f});
    s.play(hits, rate, 4000);
    EXPECT_EQ(s.sender.sounding(), 0);
    std::map<int, int> balance;
    for (const Sent& e : s.sent) {
        if ((e.b0 & 0xF0) == 0x90) ++balance[e.b1];
        if ((e.b0 & 0xF0) == 0x80) --balance[e.b1];
    }
    for (auto& [note, left] : balance) EXPECT_EQ(left, 0) << "note " << note;
    ASSERT_FALSE(s.sent.empty());
    EXPECT_EQ(s.sent.back().b0, 0xFC);
    EXPECT_EQ(s.sent.back().frame, 4000u);
    // Nothing follows the end.
    std::size_t before = s.sent.size();
    s.play({{4500, 0, 1.0f}}, 4 * 4096);
    for (std::size_t i = before; i < s.sent.size(); ++i) EXPECT_NE(s.sent[i].b0, 0xF8);
}

// Ticks on the line's frames from the first whole beat on, where Start goes
// out: a receiver counts its beats from Start.
TEST(MidiSender, ClockTicksOnTheBeatLine) {
    Stream s;
    // 137.5 beats a minute, beat 3.5 on frame 1000: ticks every 48000*60/137.5/24 frames.
    ofMidiBeatLine line;
    line.frame0 = 1000;
    line.beat0 = 3.5;
    line.framesPerBeat = rate * 60 / 137.5;
    s.sender.setClock(true, line);
    s.play({}, 2 * rate);
    auto ticks = s.only(0xF8);
    ASSERT_GT(ticks.size(), 90u);
    ASSERT_EQ(s.sent.front().b0, 0xFA);  // Start comes first, on beat 4's tick
    EXPECT_EQ(s.sent.front().frame, ticks.front().frame);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        double exact = line.frame0 + (4 + double(i) / 24 - line.beat0) * line.framesPerBeat;
        EXPECT_EQ(double(ticks[i].frame), std::round(exact)) << "tick " << i;
    }

    // Twice the tempo from the current frame on: no tick repeats, none is
    // skipped, and the gap halves.
    std::uint64_t change = s.at;
    double beatNow = line.beat0 + (double(change) - line.frame0) / line.framesPerBeat;
    ofMidiBeatLine faster{double(change), beatNow, line.framesPerBeat / 2};
    s.sender.setClock(true, faster);
    std::size_t before = ticks.size();
    s.play({}, 3 * rate);
    ticks = s.only(0xF8);
    ASSERT_GT(ticks.size(), before + 10);
    double oldGap = line.framesPerBeat / 24, newGap = oldGap / 2;
    EXPECT_LE(double(ticks[before].frame - ticks[before - 1].frame), oldGap + 1);
    EXPECT_NEAR(double(ticks[before + 5].frame - ticks[before + 4].frame), newGap, 1);
    EXPECT_EQ(s.only(0xFA).size(), 1u);  // one Start only
}

// A line handed over ahead of its frame (a tempo change that sounds a little
// later) leaves the ticks before that frame on the old line.
TEST(MidiSender, ALineAheadTakesOverOnItsOwnFrame) {
    for (double ahead : {0.0, 100.5, 700.0}) {
        SCOPED_TRACE(ahead);
        Stream s;
        const ofMidiBeatLine line{0, 0, rate / 2.0};  // 120 beats a minute: a tick every 1000
        s.sender.setClock(true, line);
        s.play({}, rate);
        const double from = double(s.at) + ahead;
        const double beat = from / line.framesPerBeat;
        const ofMidiBeatLine slower{from, beat, line.framesPerBeat * 1.5};
        s.sender.setClock(true, slower);
        s.play({}, 2 * rate);
        for (const Sent& t : s.only(0xF8)) {
            // The nearest tick of the line in force at the tick's frame.
            const ofMidiBeatLine& l = double(t.frame) < from ? line : slower;
            const double tick =
                std::round(((double(t.frame) - l.frame0) / l.framesPerBeat + l.beat0) * 24);
            const double exact = std::round(l.frame0 + (tick / 24 - l.beat0) * l.framesPerBeat);
            EXPECT_EQ(double(t.frame), exact) << "tick at " << t.frame;
        }
        const auto ticks = s.only(0xF8);
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            const double gap = double(ticks[i].frame - ticks[i - 1].frame);
            const bool across = double(ticks[i].frame) >= from && double(ticks[i - 1].frame) < from;
            EXPECT_TRUE(std::fabs(gap - 1000) <= 1 || std::fabs(gap - 1500) <= 1 ||
                        (across && gap > 0 && gap < 1500))
                << "gap " << gap << " at " << ticks[i].frame;
        }
    }
}
