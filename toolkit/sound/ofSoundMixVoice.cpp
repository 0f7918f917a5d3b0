#include "ofSoundMixVoice.h"

#include <algorithm>

namespace {

constexpr float fracScale = 1.0f / 4294967296.0f;

// Four-point cubic (Catmull-Rom) between x1 and x2: smoother than a straight line
// at little extra cost; the buffer's padding covers x0 and x3 at the edges.
inline float cubic(float x0, float x1, float x2, float x3, float t) {
    float c1 = 0.5f * (x2 - x0);
    float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    return ((c3 * t + c2) * t + c1) * t + x1;
}

template <int Channels>
void mixFrames(ofSoundMixVoice& v, float* out, int n) {
    const float* d = v.data;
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

}  // namespace

bool ofSoundMixInto(ofSoundMixVoice& v, float* out, int frames) {
    int begin = 0;
    if (v.startOffset > 0) {
        if (v.startOffset >= frames) {
            v.startOffset -= frames;
            return false;
        }
        begin = v.startOffset;
        v.startOffset = 0;
    }
    int n = frames - begin;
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
        mixFrames<2>(v, out + 2 * begin, n);
    } else {
        mixFrames<1>(v, out + 2 * begin, n);
    }
    if (v.rampLeft >= 0) v.rampLeft -= n;
    return ends;
}
