// The smaller texture levels built on the CPU, checked without GL.
#include <gtest/gtest.h>

#include <vector>

#include "ofMipmap.h"

namespace {
// One halving to check: the input's size, channel count and texels, then the size and texels
// wanted back.
struct HalveCase {
    const char* what;
    int w, h, channels;
    std::vector<unsigned char> in;
    int wantW, wantH;
    std::vector<unsigned char> want;
};
}  // namespace

TEST(Mipmap, HalvesAveragingEveryTexel) {
    // The wanted values are plain or alpha-weighted means. A 2 x 2 grey {0,1,2,2} gives 5/4,
    // rounded to 1. Five columns give {0,30,60} and {60,90,240}, averaged to 30 and 130. Colour is
    // weighted by alpha, so red next to transparent black stays 255 while alpha is (255+0)/2,
    // rounded to 128.
    const HalveCase cases[] = {
        {"grey 2 x 2 to one texel, rounded", 2, 2, 1, {0, 1, 2, 2}, 1, 1, {1}},
        {"odd width: the middle column is shared, none dropped",
         5,
         1,
         1,
         {0, 30, 60, 90, 240},
         2,
         1,
         {30, 130}},
        {"three columns into one", 3, 1, 1, {0, 90, 180}, 1, 1, {90}},
        {"a single row stays one row",
         4,
         1,
         3,
         {10, 20, 30, 30, 40, 50, 0, 0, 0, 2, 2, 2},
         2,
         1,
         {20, 30, 40, 1, 1, 1}},
        {"a single texel stays", 1, 1, 1, {77}, 1, 1, {77}},
        // Transparent black must not darken the edge of an opaque red shape.
        {"colour weighted by alpha", 2, 1, 4, {255, 0, 0, 255, 0, 0, 0, 0}, 1, 1, {255, 0, 0, 128}},
        {"faint texels count for little",
         2,
         1,
         4,
         {0, 0, 255, 15, 255, 255, 255, 240},
         1,
         1,
         {240, 240, 255, 128}},
        {"fully transparent keeps the plain average",
         2,
         1,
         4,
         {200, 0, 0, 0, 0, 100, 0, 0},
         1,
         1,
         {100, 50, 0, 0}},
    };
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is halved once, and the width, height and every texel must match.
        ofMipmapLevel got = ofMipmapHalve(c.in.data(), c.w, c.h, c.channels);
        EXPECT_EQ(got.width, c.wantW);
        EXPECT_EQ(got.height, c.wantH);
        EXPECT_EQ(got.texels, c.want);
    }
}

TEST(Mipmap, ChainOfAPictureEndsAtOneTexel) {
    // 1024 x 96 as a sphere picture would be, but not square: the short side
    // stops at 1 while the long one goes on halving.
    std::vector<unsigned char> texels(1024 * 96 * 4, 200);
    ofMipmapLevel level{1024, 96, texels};
    std::vector<std::pair<int, int>> sizes;
    // Halves until both sides are 1. The height reaches 1 after 3 becomes 1, as in the
    // three-into-one case, while the width goes on halving down to 1.
    while (level.width > 1 || level.height > 1) {
        level = ofMipmapHalve(level.texels.data(), level.width, level.height, 4);
        sizes.emplace_back(level.width, level.height);
        ASSERT_EQ(level.texels.size(), std::size_t(level.width) * level.height * 4);
    }
    std::vector<std::pair<int, int>> want = {{512, 48}, {256, 24}, {128, 12}, {64, 6}, {32, 3},
                                             {16, 1},   {8, 1},    {4, 1},    {2, 1},  {1, 1}};
    EXPECT_EQ(sizes, want);
    // Averaging identical texels never changes them, so the last level is one texel of 200s.
    EXPECT_EQ(level.texels, std::vector<unsigned char>(4, 200));
}
