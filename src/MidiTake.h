#pragma once
// The impacts of an offline rendering as a standard MIDI file at the
// rendering's tempo: after each rendered block, the block's impacts become
// notes on their frames (to the file's tick, a frame or two), with the
// channel and note they send live. Main thread (the rendering one).
#include <cstdint>
#include <string>
#include <vector>

#include "ofMidiFile.h"
#include "ofMidiMap.h"
#include "ofMidiSender.h"

class MidiTake {
public:
    MidiTake(const ofMidiMap& map, int rate, double bpm);
    // The block of `frames` frames just rendered from stream frame `start`.
    void addBlock(std::uint64_t start, int frames);
    // The file's bytes, the track ending at endFrame; the notes still
    // sounding then keep their length. Once, at the end.
    std::string finish(std::uint64_t endFrame);
    std::size_t events() const { return file.size(); }

private:
    ofMidiMap map;
    ofMidiSender sender;
    ofMidiFile file;
    std::vector<ofMidiEvent> scratch;
};
