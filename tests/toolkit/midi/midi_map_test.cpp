/*
 * Checks the table that turns a sample index into a MIDI channel and note: built-in drum notes on
 * channel 10, entries read from XML text or from the midi.xml file, and refusal of damaged text.
 * Channels in the text count from 1 while lookUp gives them from 0, so text channel 2 reads back
 * as 1. A text is taken whole or not at all: when any entry is bad, every mapping set before stays
 * as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempDataFolder.h"
#include "ofLog.h"
#include "ofMidiMap.h"

namespace {

// Fields are plain strings, so a test can put malformed values into any of them.
std::string sample(const std::string& index, const std::string& channel, const std::string& note) {
    return "<sample><index>" + index + "</index><channel>" + channel + "</channel><note>" + note +
           "</note></sample>";
}

std::string midi(const std::string& body) {
    return "<midi>" + body + "</midi>";
}

}  // namespace

TEST(MidiMap, DefaultsAreDrumNotesOnChannelTen) {
    ofMidiMap map;
    ofMidiNote n{};
    ASSERT_TRUE(map.lookUp(0, n));
    EXPECT_EQ(n.channel, 9);
    EXPECT_EQ(n.note, 36);  // bass drum
    ASSERT_TRUE(map.lookUp(1, n));
    EXPECT_EQ(n.note, 38);  // snare
    // Past the table (and past what midi.xml can map) the table repeats.
    ofMidiNote again{};
    ASSERT_TRUE(map.lookUp(16, again));
    EXPECT_EQ(again.note, 36);
    ASSERT_TRUE(map.lookUp(ofMidiMap::mappable + 17, again));
    EXPECT_EQ(again.note, ofMidiMap::drumNote(1));
    EXPECT_EQ(again.channel, 9);
    // An impact without a sample sends nothing.
    EXPECT_FALSE(map.lookUp(-1, n));
}

TEST(MidiMap, FileMapsSamplesToChannelAndNote) {
    ofMidiMap map;
    // Index 1023 is the highest mappable sample, and channel 16 and note 0 lie at the edges of
    // their ranges; channel 16 reads back as 15.
    ASSERT_TRUE(map.fromText(midi(sample("2", "1", "60") + sample("1023", "16", "0"))));
    ofMidiNote n{};
    ASSERT_TRUE(map.lookUp(2, n));
    EXPECT_EQ(n.channel, 0);
    EXPECT_EQ(n.note, 60);
    ASSERT_TRUE(map.lookUp(1023, n));
    EXPECT_EQ(n.channel, 15);
    EXPECT_EQ(n.note, 0);
    // Samples the file leaves out keep their defaults.
    ASSERT_TRUE(map.lookUp(1, n));
    EXPECT_EQ(n.channel, 9);
    EXPECT_EQ(n.note, 38);
}

TEST(MidiMap, DamagedTextChangesNothing) {
    const std::string cases[] = {
        "",
        "<midi>",
        "<other/>",
        midi(sample("0", "0", "60")),                              // channels count from 1
        midi(sample("0", "17", "60")),                             // only 16
        midi(sample("0", "1", "128")),                             // notes end at 127
        midi(sample("-1", "1", "60")),                             // no such sample
        midi(sample("1024", "1", "60")),                           // beyond the mappable
        midi(sample("0", "1", "6O")),                              // not a number
        midi(sample("0", "1", "60.5")),                            // not a whole one
        midi("<sample><index>0</index><note>60</note></sample>"),  // channel missing
        midi(sample("0", "1", "60") + sample("x", "1", "1")),      // one bad entry spoils all
    };
    for (const std::string& text : cases) {
        ofMidiMap map;
        // Each map first gets a good mapping of sample 0 (channel 2, note 70), so the lookup below
        // shows whether the bad text disturbed it.
        ASSERT_TRUE(map.fromText(midi(sample("0", "2", "70"))));
        EXPECT_FALSE(map.fromText(text)) << text;
        ofMidiNote n{};
        ASSERT_TRUE(map.lookUp(0, n));
        EXPECT_EQ(n.channel, 1) << text;
        EXPECT_EQ(n.note, 70) << text;
    }
}

TEST(MidiMap, LoadReadsTheFileAndLogsADamagedOne) {
    TempDataFolder data;
    ofMidiMap map;
    // With no file, load returns false and the defaults stay in place.
    EXPECT_FALSE(map.load(data.path(ofMidiMap::fileName)));  // no file: defaults, quietly

    data.write(ofMidiMap::fileName, midi(sample("3", "5", "64")));
    ASSERT_TRUE(map.load(data.path(ofMidiMap::fileName)));
    ofMidiNote n{};
    ASSERT_TRUE(map.lookUp(3, n));
    EXPECT_EQ(n.channel, 4);
    EXPECT_EQ(n.note, 64);

    // A cut-off file makes load fail and log exactly one line, and sample 3 falls back to its
    // default rather than keeping channel 5 and note 64.
    data.write(ofMidiMap::fileName, "<midi><sample><index>3</ind");
    ofLogCapture(true);
    EXPECT_FALSE(map.load(data.path(ofMidiMap::fileName)));
    auto lines = ofLogCaptured();
    ofLogCapture(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("midi.xml is damaged"), std::string::npos) << lines[0];
    ASSERT_TRUE(map.lookUp(3, n));
    EXPECT_EQ(n.channel, 9);
    EXPECT_EQ(n.note, ofMidiMap::drumNote(3));
}
