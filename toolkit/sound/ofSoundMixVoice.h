#pragma once
// One voice as the renderer sees it, and the routine that adds it into a block
// of stereo output. A voice plays a copy of its sound made for its speed at the
// stream's rate (ofSoundPitched.h), one frame of it per output frame, so mixing
// is a plain add. Start and stop are absolute stream frames, so a voice begins
// and starts its ramp on the exact frame asked for, also inside a block.
// Rendering side only (the audio callback, or the main thread when no device
// is open).
#include <cstdint>

// A stop frame that never comes.
constexpr std::uint64_t ofSoundNever = ~std::uint64_t(0);

struct ofSoundMixVoice {
    std::uint64_t id;          // handle: slot in the low 32 bits, the slot's generation above
    const float* data;         // frame 0 of a padded ofSoundBuffer at the stream's rate
    int channels;              // 1 (played on both sides) or 2
    std::uint64_t pos;         // current read position, frames
    std::uint64_t endPos;      // length of the sound, frames
    float gain;                // linear, current
    float gainStep;            // gain change per output frame while ramping out
    int rampLeft;              // output frames until a stopped voice is silent; -1 before its stop
    int rampFrames;            // length of the stop ramp, output frames, >= 1
    std::uint64_t startFrame;  // stream frame of the first sample (0: at once)
    std::uint64_t stopFrame;   // stream frame where the stop ramp begins; ofSoundNever if none
    std::int32_t source = -1;  // slot of the periodic source that started it; -1 for a player's
};

// Adds the voice into the block of interleaved stereo that holds stream frames
// blockStart .. blockStart + frames - 1. True when the voice has ended: its sound
// ran out, its stop ramp reached silence, or it was stopped before it began.
bool ofSoundMixInto(ofSoundMixVoice& v, float* out, int frames, std::uint64_t blockStart);
// The same with a mono bus beside the block (one float per frame, meant for
// both sides): a mono voice goes there, a stereo one into out. Mono sounds
// summed once, not on each side, spare the mixer a good part of its work.
bool ofSoundMixInto(ofSoundMixVoice& v, float* out, float* mono, int frames,
                    std::uint64_t blockStart);
