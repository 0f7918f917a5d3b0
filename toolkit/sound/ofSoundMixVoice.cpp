#include "ofSoundMixVoice.h"

#include <cstddef>

namespace {

// Bus is where the frames go: 2, interleaved stereo (a mono sound on both
// sides); 1, a mono bus that takes mono sounds only. At a constant gain the
// loop is a plain multiply-add the compiler packs; a stop ramp steps the gain
// frame by frame.
template <int Channels, int Bus>
void mixFrames(ofSoundMixVoice& v, float* __restrict out, int n) {
    const float* __restrict x = v.data + std::size_t(v.pos) * Channels;
    const float g = v.gain;
    if (v.gainStep == 0.0f) {
        for (int i = 0; i < n; ++i) {
            const float l = x[i * Channels] * g;
            if constexpr (Bus == 1) {
                out[i] += l;
            } else {
                out[2 * i] += l;
                out[2 * i + 1] += Channels == 2 ? x[i * Channels + 1] * g : l;
            }
        }
    } else {
        float gain = g;
        for (int i = 0; i < n; ++i) {
            const float l = x[i * Channels] * gain;
            if constexpr (Bus == 1) {
                out[i] += l;
            } else {
                out[2 * i] += l;
                out[2 * i + 1] += Channels == 2 ? x[i * Channels + 1] * gain : l;
            }
            gain += v.gainStep;
        }
        v.gain = gain;
    }
    v.pos += std::uint64_t(n);
}

// Begins the stop ramp: linear from the current gain to silence.
void beginRamp(ofSoundMixVoice& v) {
    v.rampLeft = v.rampFrames;
    v.gainStep = -v.gain / float(v.rampFrames);
}

// A silent voice adds exactly nothing; it only moves on.
void mix(ofSoundMixVoice& v, float* out, float* mono, int n) {
    if (v.gain == 0.0f && v.gainStep == 0.0f) {
        v.pos += std::uint64_t(n);
    } else if (v.channels == 2) {
        mixFrames<2, 2>(v, out, n);
    } else if (mono) {
        mixFrames<1, 1>(v, mono, n);
    } else {
        mixFrames<1, 2>(v, out, n);
    }
}

}  // namespace

bool ofSoundMixInto(ofSoundMixVoice& v, float* out, int frames, std::uint64_t blockStart) {
    return ofSoundMixInto(v, out, nullptr, frames, blockStart);
}

bool ofSoundMixInto(ofSoundMixVoice& v, float* out, float* mono, int frames,
                    std::uint64_t blockStart) {
    // Stopped before its first frame: it never sounds.
    if (v.rampLeft < 0 && v.stopFrame <= v.startFrame) return true;
    const std::uint64_t blockEnd = blockStart + std::uint64_t(frames);
    if (v.startFrame >= blockEnd) return false;
    int i = v.startFrame > blockStart ? int(v.startFrame - blockStart) : 0;
    // At most three pieces: before the stop frame, the ramp, and nothing after.
    while (i < frames) {
        const std::uint64_t at = blockStart + std::uint64_t(i);
        if (v.rampLeft < 0 && v.stopFrame <= at) beginRamp(v);
        int n = frames - i;
        if (v.rampLeft < 0 && v.stopFrame < blockEnd) n = int(v.stopFrame - at);
        bool ends = false;
        if (v.endPos - v.pos <= std::uint64_t(n)) {
            n = int(v.endPos - v.pos);
            ends = true;
        }
        if (v.rampLeft >= 0 && v.rampLeft <= n) {
            n = v.rampLeft;
            ends = true;
        }
        mix(v, out + 2 * i, mono ? mono + i : nullptr, n);
        if (v.rampLeft >= 0) v.rampLeft -= n;
        if (ends) return true;
        i += n;
    }
    return false;
}
