#pragma once
// A standard MIDI file (format 0, one track) of events stamped with stream
// frames, at the music's tempo so that a sequencer's bars fall on its bars.
// The division is the frames of a quarter note, halved until the format
// takes it: a tick is a frame where the tempo allows (120 BPM at 48 kHz),
// otherwise at most two frames, and each event sits on the tick nearest its
// frame. Main thread (or the offline renderer's).
#include <cstdint>
#include <string>
#include <vector>

#include "ofMidiSender.h"

class ofMidiFile {
public:
    // rate: frames per second; bpm: the tempo written, 20..300 (whole
    // microseconds a quarter, as the format holds it).
    explicit ofMidiFile(int rate, double bpm = 120);

    // A block's events, the block beginning on stream frame `start`.
    void add(std::uint64_t start, const ofMidiEvent* events, int count);
    std::size_t size() const;  // events added

    // The file's bytes; the track ends at endFrame (or at its last event).
    std::string bytes(std::uint64_t endFrame) const;

    // Reads back what bytes() writes (tests and tools): each event with its
    // tick. False for anything else.
    struct Stamped {
        std::uint64_t tick;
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
    std::uint64_t tickOf(std::uint64_t frame) const;

    int ticksPerQuarter, microsPerQuarter;
    double ticksPerFrame;
    std::vector<Item> items;
};
