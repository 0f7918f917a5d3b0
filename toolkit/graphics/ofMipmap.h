#pragma once
// The levels below a texture's full-size pixels, each half the size of the one
// above (never below 1), built on the CPU so that minified pictures are smooth
// and cheap to sample on any GL 2.1 renderer. Colour is averaged weighted by
// alpha, so the colour under transparent texels never fringes visible edges.
#include <vector>

struct ofMipmapLevel {
    int width = 0, height = 0;          // texels, at least 1
    std::vector<unsigned char> texels;  // rows top first, channels per texel as the source
};

// The next level of w x h texels of 1 (grey), 3 (RGB) or 4 (RGBA) channels.
ofMipmapLevel ofMipmapHalve(const unsigned char* texels, int w, int h, int channels);
