#pragma once
// The impacts of an offline rendering as a standard MIDI file: after each
// rendered block, the block's impacts become notes on their very frames, with
// the channel and note they send live (one tick of the file is one frame).
// Main thread (the rendering one).
#include <cstdint>
#include <string>
#include <vector>

#include "ofMidiFile.h"
#include "ofMidiMap.h"
#include "ofMidiSender.h"

class MidiTake {
public:
    MidiTake(const ofMidiMap& map, int rate);
    // The block of `frames` frames just rendered from stream frame `start`.
    void addBlock(std::uint64_t start, int frames);
    // The notes still sounding at endFrame keep their length; false with the reason.
    bool save(const std::string& path, std::uint64_t endFrame, std::string& error);
    std::size_t events() const { return file.size(); }

private:
    ofMidiMap map;
    ofMidiSender sender;
    ofMidiFile file;
    std::vector<ofMidiEvent> scratch;
};
