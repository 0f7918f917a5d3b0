#pragma once
// Which MIDI channel and note a sample's impacts send. By default every sample
// plays on channel 10, the General MIDI drum channel, with a drum note chosen
// by its bank index from drumNote(); a file (midi.xml beside the window
// settings) can give any sample its own channel and note:
//     <midi>
//         <sample><index>2</index><channel>1</channel><note>60</note></sample>
//     </midi>
// Read on the main thread before the stream starts; read-only afterwards, so
// the audio thread may look entries up without a lock.
#include <cstdint>
#include <string>

struct ofMidiNote {
    std::uint8_t channel;  // 0..15 on the wire (channel 10 is 9)
    std::uint8_t note;     // 0..127
};

class ofMidiMap {
public:
    static constexpr int mappable = 1024;  // bank indices midi.xml can map: 0..1023
    static constexpr int drumChannel = 9;  // channel 10 as musicians count
    static const char* const fileName;     // "midi.xml"

    // The General MIDI drum note of a bank index: the table in ofMidiMap.cpp,
    // repeated for indices past its end.
    static std::uint8_t drumNote(int index);

    ofMidiMap();  // the defaults
    // Any thread. False for a negative index (an impact with no sample): no note.
    bool lookUp(int index, ofMidiNote& out) const;
    // Main thread. The whole text or nothing: false, with the map unchanged, for
    // text that is not a well-formed mapping.
    bool fromText(const std::string& text);
    // Main thread. A missing file keeps the defaults quietly, a damaged one
    // keeps them with a log line. False then.
    bool load(const std::string& path);

private:
    ofMidiNote entries[mappable];
};
