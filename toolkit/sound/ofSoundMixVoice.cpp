#include "ofSoundMixVoice.h"

#include "ofSoundResample.h"

namespace {

using namespace ofsound;

#if defined(OFSOUND_AVX2_LANES)
// Read once at start-up, before any sound is rendered.
const bool useAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// At the output's own rate and exactly on a sample, the cubic gives the
// samples themselves: a copy at the voice's gain.
template <int Channels, int Bus>
void mixUnitRate(ofSoundMixVoice& v, float* out, int n) {
    const float* x = v.data + std::size_t(v.pos >> 32) * Channels;
    for (int i = 0; i < n; ++i) {
        const float l = x[i * Channels] * v.gain;
        if constexpr (Bus == 1) {
            out[i] += l;
        } else {
            out[2 * i] += l;
            out[2 * i + 1] += Channels == 2 ? x[i * Channels + 1] * v.gain : l;
        }
    }
    v.pos += std::uint64_t(n) * v.step;
}

// At a constant gain most frames go in packs, the widest first; single frames
// take the rest and the stop ramps. All paths give the same bits.
template <int Channels, int Bus>
void mixFrames(ofSoundMixVoice& v, float* out, int n) {
    const float* d = v.data - Channels;
    int done = 0;
    if (v.gainStep == 0.0f) {
        if (v.step == std::uint64_t(1) << 32 && fractionOf(v.pos) == 0.0f) {
            return mixUnitRate<Channels, Bus>(v, out, n);
        }
#if defined(OFSOUND_AVX2_LANES)
        if (useAvx2) done = mixLanesAvx2(d, Channels, Bus, v.pos, v.step, v.gain, out, n);
#endif
#if defined(__SSE2__)
        done +=
            mixLanes<Sse2Pack, Channels, Bus>(d, v.pos, v.step, v.gain, out + Bus * done, n - done);
#endif
    }
    mixSingle<Channels, Bus>(d, v.pos, v.step, v.gain, v.gainStep, out + Bus * done, n - done);
}

// Whether the sound runs out within n frames; a product instead of the
// division that tells where, which only a voice that ends needs.
bool endsWithin(const ofSoundMixVoice& v, int n) {
    std::uint64_t reach;
    return __builtin_mul_overflow(std::uint64_t(n), v.step, &reach) || v.endPos - v.pos <= reach;
}

// Begins the stop ramp: linear from the current gain to silence.
void beginRamp(ofSoundMixVoice& v) {
    v.rampLeft = v.rampFrames;
    v.gainStep = -v.gain / float(v.rampFrames);
}

// A silent voice adds exactly nothing; it only moves on.
void mix(ofSoundMixVoice& v, float* out, float* mono, int n) {
    if (v.gain == 0.0f && v.gainStep == 0.0f) {
        v.pos += std::uint64_t(n) * v.step;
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
        if (endsWithin(v, n)) {
            n = int((v.endPos - v.pos + v.step - 1) / v.step);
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
