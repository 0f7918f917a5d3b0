#include "ofMipmap.h"

#include <algorithm>

namespace {
// The source range [first, last) that covers destination index i of n out of
// `size` source texels; odd sizes let neighbouring ranges share a texel, so no
// row or column is ever dropped.
void span(int i, int n, int size, int& first, int& last) {
    first = static_cast<int>(static_cast<long long>(i) * size / n);
    last = static_cast<int>((static_cast<long long>(i + 1) * size + n - 1) / n);
    last = std::min(std::max(last, first + 1), size);
}

unsigned char rounded(unsigned long long sum, unsigned long long count) {
    return static_cast<unsigned char>((sum + count / 2) / count);
}

// One destination texel from the box [x0, x1) x [y0, y1) of the source.
void averageBox(const unsigned char* src, int w, int channels, int x0, int x1, int y0, int y1,
                unsigned char* dst) {
    unsigned long long sum[4] = {0, 0, 0, 0}, weighted[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = src + (static_cast<std::size_t>(y) * w + x) * channels;
            for (int c = 0; c < channels; ++c) sum[c] += p[c];
            if (channels == 4) {
                for (int c = 0; c < 3; ++c) weighted[c] += static_cast<unsigned>(p[c]) * p[3];
            }
        }
    }
    const unsigned long long count = static_cast<unsigned long long>(x1 - x0) * (y1 - y0);
    for (int c = 0; c < channels; ++c) dst[c] = rounded(sum[c], count);
    // Fully transparent boxes keep the plain average: nothing shows through.
    if (channels == 4 && sum[3] > 0) {
        for (int c = 0; c < 3; ++c) dst[c] = rounded(weighted[c], sum[3]);
    }
}
}  // namespace

ofMipmapLevel ofMipmapHalve(const unsigned char* texels, int w, int h, int channels) {
    ofMipmapLevel out;
    out.width = std::max(1, w / 2);
    out.height = std::max(1, h / 2);
    out.texels.resize(static_cast<std::size_t>(out.width) * out.height * channels);
    for (int y = 0; y < out.height; ++y) {
        int y0, y1;
        span(y, out.height, h, y0, y1);
        for (int x = 0; x < out.width; ++x) {
            int x0, x1;
            span(x, out.width, w, x0, x1);
            unsigned char* d =
                &out.texels[(static_cast<std::size_t>(y) * out.width + x) * channels];
            averageBox(texels, w, channels, x0, x1, y0, y1, d);
        }
    }
    return out;
}
