/*
 * Passes each rendered block's onsets through the sender into a scratch event buffer and appends
 * the events to the file. finish runs one more span with no onsets so that pending note-offs are
 * collected.
 */
#include "MidiTake.h"

#include <cmath>

#include "ofSoundMixer.h"
#include "ofSoundOnsets.h"

MidiTake::MidiTake(const ofMidiMap& notes, int rate, double bpm)
    : map(notes), sender(map, rate), file(rate, bpm), scratch(4096) {}

void MidiTake::addBlock(std::uint64_t start, int frames) {
    sender.begin(start, frames, scratch.data(), int(scratch.size()));
    const ofSoundOnset* onsets = nullptr;
    const int n = ofSoundBlockOnsets(&onsets);
    for (int i = 0; i < n; ++i) sender.onset(onsets[i].offset, onsets[i].tag, onsets[i].gain);
    file.add(start, scratch.data(), sender.end());
}

std::string MidiTake::finish(std::uint64_t endFrame) {
    // The note-offs still to come, on their own frames.
    const int tail = int(std::ceil(ofMidiSender::noteMillis * ofSoundGetSampleRate() / 1000)) + 1;
    sender.begin(endFrame, tail, scratch.data(), int(scratch.size()));
    file.add(endFrame, scratch.data(), sender.end());
    return file.bytes(endFrame);
}
