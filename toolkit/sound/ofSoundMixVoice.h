#pragma once
// One sounding voice as the renderer sees it, and the routine that adds it into
// a block of stereo output. Positions are fixed point: frames times 2^32, so the
// step of a voice is its rate relative to the output rate, exactly repeatable.
#include <cstdint>

struct ofSoundMixVoice {
    std::uint64_t id;
    const float* data;     // frame 0 of a padded ofSoundBuffer
    int channels;          // 1 (played on both sides) or 2
    std::uint64_t pos;     // current read position, frames * 2^32
    std::uint64_t endPos;  // length of the sound, frames * 2^32
    std::uint64_t step;    // read advance per output frame, frames * 2^32, >= 1
    float gain;            // linear, current
    float gainStep;        // gain change per output frame while ramping out
    int rampLeft;          // output frames until a stopped voice is silent; -1 if not stopped
    int startOffset;       // output frames to wait before the first sample
};

// Adds the voice into frames of interleaved stereo; true when the voice has ended
// (its sound ran out or its stop ramp reached silence).
bool ofSoundMixInto(ofSoundMixVoice& v, float* out, int frames);
