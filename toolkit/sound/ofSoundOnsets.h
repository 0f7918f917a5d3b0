#pragma once
// The impacts that began in the block the mixer has just rendered: for
// anything that must follow the sound to the frame (MIDI notes beside the
// audio). The list is fixed in size and made before the device starts.
#include <cstdint>

struct ofSoundOnset {
    int offset;  // frame within the block, 0 .. block length - 1
    int tag;     // the source's tag (the sphere's sample id), -1 for none
    float gain;  // 0..1, as played
};

// Rendering side (the audio callback, or the thread rendering offline), right
// after a block is rendered: the impacts that began in it, in frame order.
// Returns their count; *onsets points at them until the next block.
int ofSoundBlockOnsets(const ofSoundOnset** onsets);
