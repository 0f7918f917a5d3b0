#pragma once
// A standard MIDI file (format 0, one track) of events stamped with stream
// frames. One tick is one frame: the file's tempo and division are chosen so,
// hence a note lands on the very frame its sound begins. Main thread (or the
// offline renderer's).
#include <cstdint>
#include <string>
#include <vector>

#include "ofMidiSender.h"

class ofMidiFile {
public:
    explicit ofMidiFile(int rate);  // frames per second; even, as every rate we run at

    // A block's events, the block beginning on stream frame `start`.
    void add(std::uint64_t start, const ofMidiEvent* events, int count);
    std::size_t size() const;  // events added

    // The file's bytes; the track ends at endFrame (or at its last event).
    std::string bytes(std::uint64_t endFrame) const;
    // Writes bytes() to path; false with the reason.
    bool save(const std::string& path, std::uint64_t endFrame, std::string& error) const;

    // Reads back what bytes() writes (tests and tools): each event with its
    // frame. False for anything else.
    struct Stamped {
        std::uint64_t frame;
        std::vector<std::uint8_t> bytes;
    };
    static bool parse(const std::string& data, std::vector<Stamped>& out, int& ticksPerQuarter,
                      int& microsPerQuarter);

private:
    struct Item {
        std::uint64_t frame;
        std::uint8_t size;
        std::uint8_t bytes[3];
    };
    int ticksPerQuarter, microsPerQuarter;
    std::vector<Item> items;
};
