#include "ofSoundMixVoice.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float fracScale = 1.0f / 4294967296.0f;

// Voices are resampled with a four-point cubic (Catmull-Rom) between x1 and x2:
// smoother than a straight line at little extra cost; the buffer's padding
// covers x0 and x3 at the edges.

#if defined(__SSE2__)

// The same cubic written as four weights for x0..x3, so that one weight vector
// serves both channels and a frame's neighbours load as whole vectors. Weights
// are ((a t + b) t + c) t + d per neighbour, with the gain folded in.
struct Weights {
    __m128 a = _mm_setr_ps(-0.5f, 1.5f, -1.5f, 0.5f);
    __m128 b = _mm_setr_ps(1.0f, -2.5f, 2.0f, -0.5f);
    __m128 c = _mm_setr_ps(-0.5f, 0.0f, 0.5f, 0.0f);
    __m128 d = _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f);
    __m128 at(float t, float gain) const {
        __m128 tt = _mm_set1_ps(t);
        __m128 w = _mm_add_ps(_mm_mul_ps(a, tt), b);
        w = _mm_add_ps(_mm_mul_ps(w, tt), c);
        w = _mm_add_ps(_mm_mul_ps(w, tt), d);
        return _mm_mul_ps(w, _mm_set1_ps(gain));
    }
};

// Adds a (left, right) pair held in the low half of v to out[0], out[1].
inline void addPair(float* out, __m128 v) {
    __m128 o = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(out));
    _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_add_ps(o, v));
}

template <int Channels>
void mixFrames(ofSoundMixVoice& v, float* __restrict out, int n) {
    const Weights weights;
    const float* __restrict d = v.data - Channels;
    std::uint64_t pos = v.pos, step = v.step;
    float g = v.gain, dg = v.gainStep;
    for (int i = 0; i < n; ++i) {
        const float* x = d + std::size_t(pos >> 32) * Channels;
        __m128 w = weights.at(float(std::uint32_t(pos)) * fracScale, g);
        __m128 sum;
        if (Channels == 2) {
            // (x0L x0R x1L x1R) * (w0 w0 w1 w1) + (x2L x2R x3L x3R) * (w2 w2 w3 w3)
            __m128 m = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(x), _mm_unpacklo_ps(w, w)),
                                  _mm_mul_ps(_mm_loadu_ps(x + 4), _mm_unpackhi_ps(w, w)));
            sum = _mm_add_ps(m, _mm_movehl_ps(m, m));
        } else {
            __m128 m = _mm_mul_ps(_mm_loadu_ps(x), w);
            m = _mm_add_ps(m, _mm_movehl_ps(m, m));
            m = _mm_add_ss(m, _mm_shuffle_ps(m, m, 1));
            sum = _mm_shuffle_ps(m, m, 0);
        }
        addPair(out + 2 * i, sum);
        pos += step;
        g += dg;
    }
    v.pos = pos;
    v.gain = g;
}

#else

// Four-point cubic (Catmull-Rom) between x1 and x2.
inline float cubic(float x0, float x1, float x2, float x3, float t) {
    float c1 = 0.5f * (x2 - x0);
    float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    return ((c3 * t + c2) * t + c1) * t + x1;
}

template <int Channels>
void mixFrames(ofSoundMixVoice& v, float* __restrict out, int n) {
    const float* __restrict d = v.data;
    std::uint64_t pos = v.pos, step = v.step;
    float g = v.gain, dg = v.gainStep;
    for (int i = 0; i < n; ++i) {
        std::size_t k = std::size_t(pos >> 32) * Channels;
        float t = float(std::uint32_t(pos)) * fracScale;
        float l = cubic(d[k - Channels], d[k], d[k + Channels], d[k + 2 * Channels], t);
        float r = l;
        if (Channels == 2) r = cubic(d[k - 1], d[k + 1], d[k + 3], d[k + 5], t);
        out[2 * i] += l * g;
        out[2 * i + 1] += r * g;
        pos += step;
        g += dg;
    }
    v.pos = pos;
    v.gain = g;
}

#endif

}  // namespace

namespace {

// Begins the stop ramp: linear from the current gain to silence.
void beginRamp(ofSoundMixVoice& v) {
    v.rampLeft = v.rampFrames;
    v.gainStep = -v.gain / float(v.rampFrames);
}

}  // namespace

bool ofSoundMixInto(ofSoundMixVoice& v, float* out, int frames, std::uint64_t blockStart) {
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
        std::uint64_t toEnd = (v.endPos - v.pos + v.step - 1) / v.step;
        if (toEnd <= std::uint64_t(n)) {
            n = int(toEnd);
            ends = true;
        }
        if (v.rampLeft >= 0 && v.rampLeft <= n) {
            n = v.rampLeft;
            ends = true;
        }
        if (v.channels == 2) {
            mixFrames<2>(v, out + 2 * i, n);
        } else {
            mixFrames<1>(v, out + 2 * i, n);
        }
        if (v.rampLeft >= 0) v.rampLeft -= n;
        if (ends) return true;
        i += n;
    }
    return false;
}
