#include "ofFontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ofLog.h"

namespace {

// Transparent texels between packed glyphs, so a scaled, filtered glyph quad
// never picks up its neighbour's edge.
constexpr int kGap = 2;

struct Library {
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// One rendered glyph's coverage, kept until the atlas is packed.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<unsigned char> coverage;  // 0..255, rows top first
};

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

Bitmap copyBitmap(const FT_Bitmap& bm) {
    Bitmap out;
    out.width = int(bm.width);
    out.height = int(bm.rows);
    out.coverage.assign(std::size_t(out.width) * out.height, 0);
    for (int row = 0; row < out.height; ++row) {
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + row * bm.pitch
                                                 : bm.buffer + (out.height - 1 - row) * -bm.pitch;
        for (int col = 0; col < out.width; ++col) {
            unsigned char v;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            } else {
                v = src[col];
            }
            out.coverage[std::size_t(row) * out.width + col] = v;
        }
    }
    return out;
}

// Renders character c; false when the font has no glyph for it.
bool renderGlyph(FT_Face face, unsigned c, bool antialiased, ofGlyph& g, Bitmap& bm) {
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0) return false;
    FT_Int32 flags = antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_Render_Mode mode = antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    if (FT_Render_Glyph(face->glyph, mode) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    g.present = true;
    g.advance = float(slot->advance.x) / 64.f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    bm = copyBitmap(slot->bitmap);
    g.width = bm.width;
    g.height = bm.height;
    return true;
}

// Shelf packing, tallest glyphs first, into a square-ish power-of-two width.
void packAtlas(ofFontRaster& out, const std::vector<Bitmap>& bitmaps) {
    std::vector<int> order;
    long area = 0;
    for (int c = 0; c < 256; ++c) {
        if (out.glyphs[c].width == 0 || out.glyphs[c].height == 0) continue;
        order.push_back(c);
        area += long(out.glyphs[c].width + kGap) * (out.glyphs[c].height + kGap);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return out.glyphs[a].height > out.glyphs[b].height; });
    int width = 64;
    int widest = 0;
    for (int c : order) widest = std::max(widest, out.glyphs[c].width);
    while (long(width) * width < area || width < widest + 2 * kGap) width *= 2;

    int x = kGap, y = kGap, shelf = 0;
    for (int c : order) {
        ofGlyph& g = out.glyphs[c];
        if (x + g.width + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        g.atlasX = x;
        g.atlasY = y;
        x += g.width + kGap;
        shelf = std::max(shelf, g.height);
    }
    out.atlasWidth = width;
    // A power of two, like the width, so that the atlas shares the picture
    // sheet with the other pictures and its smaller levels halve evenly.
    int height = 1;
    while (height < y + shelf + kGap) height *= 2;
    out.atlasHeight = height;
    out.atlas.assign(std::size_t(out.atlasWidth) * out.atlasHeight * 4, 0);
    for (std::size_t i = 0; i < out.atlas.size(); i += 4) {
        out.atlas[i] = out.atlas[i + 1] = out.atlas[i + 2] = 255;
    }
    for (int c : order) {
        const ofGlyph& g = out.glyphs[c];
        const Bitmap& bm = bitmaps[c];
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                std::size_t dst = (std::size_t(g.atlasY + row) * out.atlasWidth + g.atlasX + col);
                out.atlas[dst * 4 + 3] = bm.coverage[std::size_t(row) * g.width + col];
            }
        }
    }
}

void readKerning(FT_Face face, ofFontRaster& out) {
    if (!FT_HAS_KERNING(face)) return;
    for (int l = 0; l < 256; ++l) {
        if (!out.glyphs[l].present) continue;
        FT_UInt li = FT_Get_Char_Index(face, l);
        for (int r = 0; r < 256; ++r) {
            if (!out.glyphs[r].present) continue;
            FT_Vector v;
            if (FT_Get_Kerning(face, li, FT_Get_Char_Index(face, r), FT_KERNING_DEFAULT, &v) == 0 &&
                v.x != 0) {
                out.kerning[uint16_t(l << 8 | r)] = float(v.x) / 64.f;
            }
        }
    }
}

}  // namespace

float ofFontRaster::kern(unsigned char left, unsigned char right) const {
    if (kerning.empty()) return 0;
    auto it = kerning.find(uint16_t(left << 8 | right));
    return it == kerning.end() ? 0.f : it->second;
}

bool ofRasterizeFont(const std::string& path, int size, bool antialiased, bool fullCharacterSet,
                     int dpi, ofFontRaster& out) {
    out = ofFontRaster();
    if (size <= 0) {
        ofLogError() << "text: font size " << size << " for " << path << " must be positive";
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes)) {
        ofLogError() << "text: cannot open font file " << path;
        return false;
    }
    Library library;
    Face face;
    if (!library.lib ||
        FT_New_Memory_Face(library.lib, bytes.data(), FT_Long(bytes.size()), 0, &face.face) != 0) {
        ofLogError() << "text: " << path << " is not a readable font file";
        return false;
    }
    // Byte values are taken as Latin-1, whose code points equal Unicode's.
    FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);
    FT_UInt res = FT_UInt(dpi > 0 ? dpi : 72);
    if (FT_Set_Char_Size(face.face, 0, FT_F26Dot6(size) * 64, res, res) != 0) {
        ofLogError() << "text: " << path << " cannot be set to size " << size;
        return false;
    }

    std::vector<Bitmap> bitmaps(256);
    const int last = fullCharacterSet ? 255 : 126;
    for (int c = 32; c <= last; ++c) {
        if (c == 127) continue;
        renderGlyph(face.face, unsigned(c), antialiased, out.glyphs[c], bitmaps[c]);
    }
    out.lineHeight = float(face.face->size->metrics.height) / 64.f;
    packAtlas(out, bitmaps);
    readKerning(face.face, out);
    return true;
}
