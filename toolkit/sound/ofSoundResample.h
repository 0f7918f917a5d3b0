#pragma once
// Inside the mixer: the cubic resampler that adds a voice into a block, written
// once for a single frame (float) and for packs of frames side by side (SSE2 in
// the baseline build, AVX2 in ofSoundResampleAvx2.cpp where the processor has
// it). Every lane does the same float operations in the same order as the
// single-frame path, so a frame sounds bit for bit the same whichever path
// renders it. Bus is where the frames go: 2, interleaved stereo (a mono sound
// on both sides); 1, a mono bus that takes mono sounds only. Everything
// defined here has internal linkage: the AVX2 unit's copy must never stand in
// for the baseline's. Rendering side.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace ofsound {

// mixLanes with AVX2 packs, built apart with AVX2 enabled (only where the
// build defines OFSOUND_AVX2_LANES); call it only when the processor has AVX2.
int mixLanesAvx2(const float* d, int channels, int bus, std::uint64_t& pos, std::uint64_t step,
                 float gain, float* out, int n);

namespace {

// The position's fraction from its top 24 bits, which a float holds exactly.
inline float fractionOf(std::uint64_t pos) {
    return float(std::uint32_t(pos) >> 8) * (1.0f / 16777216.0f);
}

// Four-point cubic (Catmull-Rom) between x1 and x2 at t in [0, 1): smoother than
// a straight line at little extra cost; the buffer's padding covers x0 and x3
// at the edges. half and threeHalves are the constants in F.
template <class F>
inline F cubic(F x0, F x1, F x2, F x3, F t, F half, F threeHalves) {
    const F c1 = half * (x2 - x0);
    const F c3 = threeHalves * (x1 - x2) + half * (x3 - x0);
    const F c2 = (x0 - x1) + c1 - c3;
    return ((c3 * t + c2) * t + c1) * t + x1;
}

// Frame by frame, also while the gain ramps. d points at frame -1.
template <int Channels, int Bus>
void mixSingle(const float* d, std::uint64_t& position, std::uint64_t step, float& voiceGain,
               float gainStep, float* out, int n) {
    // Local copies: the stores into out could otherwise alias them.
    std::uint64_t pos = position;
    float gain = voiceGain;
    for (int i = 0; i < n; ++i) {
        const float* x = d + std::size_t(pos >> 32) * Channels;
        const float t = fractionOf(pos);
        const float l = cubic(x[0], x[Channels], x[2 * Channels], x[3 * Channels], t, 0.5f, 1.5f);
        float r = l;
        if constexpr (Channels == 2) r = cubic(x[1], x[3], x[5], x[7], t, 0.5f, 1.5f);
        if constexpr (Bus == 1) {
            out[i] += l * gain;
        } else {
            out[2 * i] += l * gain;
            out[2 * i + 1] += r * gain;
        }
        pos += step;
        gain += gainStep;
    }
    position = pos;
    voiceGain = gain;
}

// Pack frames side by side at a constant gain; the frames left over (fewer
// than a pack) are the caller's. Returns the frames added. Pack supplies
// width, the vector types F (floats) and I (32-bit integers) with arithmetic
// operators on F, and the loads and stores below. d points at frame -1.
template <class Pack, int Channels, int Bus>
int mixLanes(const float* d, std::uint64_t& position, std::uint64_t step, float gain, float* out,
             int n) {
    using F = typename Pack::F;
    constexpr int W = Pack::width;
    const F half = Pack::splat(0.5f), threeHalves = Pack::splat(1.5f), g = Pack::splat(gain);
    // The fractions run on in 32-bit lanes, wrapping as the positions' low halves do.
    typename Pack::I frac = Pack::fractions(position, step);
    const std::uint32_t fracAdvance = std::uint32_t(step * W);
    std::uint64_t pos = position;  // local, as in mixSingle
    int i = 0;
    for (; i + W <= n; i += W) {
        const float* at[W];
        // Unrolled, the addresses stay in registers as plain integer work.
#pragma GCC unroll 8
        for (int k = 0; k < W; ++k) {
            at[k] = d + std::size_t(pos >> 32) * Channels;
            pos += step;
        }
        const F t = Pack::fraction(frac);
        frac = Pack::advance(frac, fracAdvance);
        F x[4 * Channels];
        Pack::template load<Channels>(at, x);
        const F l = cubic(x[0], x[1], x[2], x[3], t, half, threeHalves) * g;
        if constexpr (Channels == 2) {
            const F r = cubic(x[4], x[5], x[6], x[7], t, half, threeHalves) * g;
            Pack::addStereo(out + 2 * i, l, r);
        } else if constexpr (Bus == 2) {
            Pack::addStereo(out + 2 * i, l, l);
        } else {
            Pack::addMono(out + i, l);
        }
    }
    position = pos;
    return i;
}

#if defined(__SSE2__)

// Four frames in the lanes of SSE2 registers.
struct Sse2Pack {
    static constexpr int width = 4;
    using F = __m128;
    using I = __m128i;

    static F splat(float x) { return _mm_set1_ps(x); }
    static I fractions(std::uint64_t pos, std::uint64_t step) {
        return _mm_setr_epi32(int(std::uint32_t(pos)), int(std::uint32_t(pos + step)),
                              int(std::uint32_t(pos + 2 * step)),
                              int(std::uint32_t(pos + 3 * step)));
    }
    static I advance(I frac, std::uint32_t by) {
        return _mm_add_epi32(frac, _mm_set1_epi32(int(by)));
    }
    static F fraction(I frac) {
        return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(frac, 8)),
                          _mm_set1_ps(1.0f / 16777216.0f));
    }
    // x[c * 4 + j]: neighbour j of channel c, one frame per lane.
    template <int Channels>
    static void load(const float* const at[4], F* x) {
        for (int half = 0; half < Channels; ++half) {
            // Mono: x0..x3 of a frame; stereo: two neighbours' (L, R) pairs.
            F r0 = _mm_loadu_ps(at[0] + 4 * half), r1 = _mm_loadu_ps(at[1] + 4 * half);
            F r2 = _mm_loadu_ps(at[2] + 4 * half), r3 = _mm_loadu_ps(at[3] + 4 * half);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            if constexpr (Channels == 1) {
                x[0] = r0, x[1] = r1, x[2] = r2, x[3] = r3;
            } else {
                // Rows now: xL, xR of neighbours 2 * half and 2 * half + 1.
                x[2 * half] = r0, x[4 + 2 * half] = r1;
                x[2 * half + 1] = r2, x[4 + 2 * half + 1] = r3;
            }
        }
    }
    static void addMono(float* out, F l) { _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), l)); }
    static void addStereo(float* out, F l, F r) {
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
    }
};

#endif

#if defined(__AVX2__)

// Eight frames in the lanes of AVX2 registers: frames 0-3 in the low half,
// 4-7 in the high half.
struct Avx2Pack {
    static constexpr int width = 8;
    using F = __m256;
    using I = __m256i;

    static F splat(float x) { return _mm256_set1_ps(x); }
    static I fractions(std::uint64_t pos, std::uint64_t step) {
        int f[8];
        for (int k = 0; k < 8; ++k) f[k] = int(std::uint32_t(pos + std::uint64_t(k) * step));
        return _mm256_setr_epi32(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
    }
    static I advance(I frac, std::uint32_t by) {
        return _mm256_add_epi32(frac, _mm256_set1_epi32(int(by)));
    }
    static F fraction(I frac) {
        return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(frac, 8)),
                             _mm256_set1_ps(1.0f / 16777216.0f));
    }
    static F pair(const float* low, const float* high) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high),
                                    1);
    }
    // As Sse2Pack::load, each 128-bit half holding four of the frames.
    template <int Channels>
    static void load(const float* const at[8], F* x) {
        for (int half = 0; half < Channels; ++half) {
            const int o = 4 * half;
            const F r0 = pair(at[0] + o, at[4] + o), r1 = pair(at[1] + o, at[5] + o);
            const F r2 = pair(at[2] + o, at[6] + o), r3 = pair(at[3] + o, at[7] + o);
            const F t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
            const F t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
            const F c0 = _mm256_shuffle_ps(t0, t1, 0x44), c1 = _mm256_shuffle_ps(t0, t1, 0xee);
            const F c2 = _mm256_shuffle_ps(t2, t3, 0x44), c3 = _mm256_shuffle_ps(t2, t3, 0xee);
            if constexpr (Channels == 1) {
                x[0] = c0, x[1] = c1, x[2] = c2, x[3] = c3;
            } else {
                x[2 * half] = c0, x[4 + 2 * half] = c1;
                x[2 * half + 1] = c2, x[4 + 2 * half + 1] = c3;
            }
        }
    }
    static void addMono(float* out, F l) {
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), l));
    }
    static void addStereo(float* out, F l, F r) {
        const F lo = _mm256_unpacklo_ps(l, r), hi = _mm256_unpackhi_ps(l, r);
        const F first = _mm256_permute2f128_ps(lo, hi, 0x20);
        const F second = _mm256_permute2f128_ps(lo, hi, 0x31);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), first));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), second));
    }
};

#endif

}  // namespace
}  // namespace ofsound
