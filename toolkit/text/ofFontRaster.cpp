/*
 * Turns a font file into glyph metrics, one RGBA atlas and a kerning table, and decodes UTF-8 for
 * the callers that lay out text. ofRasterizeFont reads the whole file into memory and opens a
 * FreeType face on it. It renders each wanted code point through renderGlyph, which fills that
 * ofGlyph's metrics and returns its coverage bitmap. packAtlas then gives every inked glyph its
 * atlas place and writes its coverage into alpha, and readKerning fills the table that kern reads.
 * Placed keeps pointers into out.glyphs and out.more, so those must stay put from rendering until
 * packing ends.
 */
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

// Owns the FreeType library; lib stays null when initialisation fails, which ofRasterizeFont
// checks before opening a face.
struct Library {
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// Owns a face so that every early return in ofRasterizeFont frees it.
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

// Converts to one byte per texel, top row first. A negative pitch means rows are stored bottom-up,
// so row r is read from (height-1-r) * -pitch. Mono bitmaps hold one bit per pixel, high bit
// first: column 10 reads byte 1 under mask 0x80 >> 2.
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
    // Index 0 is the font's missing glyph, so the character is left not present.
    if (index == 0) return false;
    FT_Int32 flags = antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_Render_Mode mode = antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    if (FT_Render_Glyph(face->glyph, mode) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    g.present = true;
    // FreeType advances are 26.6 fixed point: 640 becomes 10 px.
    g.advance = float(slot->advance.x) / 64.f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    bm = copyBitmap(slot->bitmap);
    g.width = bm.width;
    g.height = bm.height;
    return true;
}

// A rendered glyph waiting for its place in the atlas.
struct Placed {
    ofGlyph* glyph;
    Bitmap bitmap;
};

// Shelf packing, tallest glyphs first, into a square-ish power-of-two width.
void packAtlas(ofFontRaster& out, std::vector<Placed>& all) {
    std::vector<Placed*> order;
    long area = 0;
    for (Placed& p : all) {
        if (p.glyph->width == 0 || p.glyph->height == 0) continue;
        order.push_back(&p);
        area += long(p.glyph->width + kGap) * (p.glyph->height + kGap);
    }
    // The sort is stable, so glyphs of equal height keep their rendering order.
    std::stable_sort(order.begin(), order.end(), [&](const Placed* a, const Placed* b) {
        return a->glyph->height > b->glyph->height;
    });
    int width = 64;
    int widest = 0;
    for (const Placed* p : order) widest = std::max(widest, p->glyph->width);
    while (long(width) * width < area || width < widest + 2 * kGap) width *= 2;

    int x = kGap, y = kGap, shelf = 0;
    for (Placed* p : order) {
        ofGlyph& g = *p->glyph;
        // A glyph that would end past the right gap starts a new shelf below the tallest glyph of
        // the current one.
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
    // Every texel is white with alpha 0, so coverage lives only in alpha and a glyph tints to the
    // drawing colour.
    out.atlas.assign(std::size_t(out.atlasWidth) * out.atlasHeight * 4, 0);
    for (std::size_t i = 0; i < out.atlas.size(); i += 4) {
        out.atlas[i] = out.atlas[i + 1] = out.atlas[i + 2] = 255;
    }
    for (const Placed* p : order) {
        const ofGlyph& g = *p->glyph;
        const Bitmap& bm = p->bitmap;
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                std::size_t dst = (std::size_t(g.atlasY + row) * out.atlasWidth + g.atlasX + col);
                out.atlas[dst * 4 + 3] = bm.coverage[std::size_t(row) * g.width + col];
            }
        }
    }
}

// Kerning is only looked up for pairs where both characters are present in 0..255, at most 65536
// lookups. Each key holds the left code in the high byte. Zero amounts are not stored, so kern
// falls back to 0 for them.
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

float ofFontRaster::kern(char32_t left, char32_t right) const {
    // Returns 0 without a lookup when there is no table or a code point lies outside the keyed
    // range.
    if (kerning.empty() || left > 255 || right > 255) return 0;
    auto it = kerning.find(uint16_t(left << 8 | right));
    return it == kerning.end() ? 0.f : it->second;
}

const ofGlyph& ofFontRaster::glyph(char32_t c) const {
    // A default glyph, not present, stands for every code point from 256 on that was never
    // rasterised.
    static const ofGlyph absent;
    if (c < 256) return glyphs[c];
    auto it = more.find(c);
    return it == more.end() ? absent : it->second;
}

// Requires i < text.size(). The lead byte sets the length and its payload bits. For example C3 A9
// gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, which passes the 0x80 minimum, and i moves on by 2.
char32_t ofNextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    int length = 0;
    char32_t c = 0, least = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, least = 0x10000;
    }
    if (length == 0 || i + std::size_t(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + std::size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and
    // surrogates.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(length);
    return c;
}

bool ofRasterizeFont(const std::string& path, int size, bool antialiased, bool fullCharacterSet,
                     int dpi, ofFontRaster& out, const std::vector<char32_t>& extra) {
    // Resets out first, so every false return leaves an empty raster.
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
    // bytes is declared before library and face, so the memory outlives the face. The face is
    // destroyed before the library.
    Library library;
    Face face;
    if (!library.lib ||
        FT_New_Memory_Face(library.lib, bytes.data(), FT_Long(bytes.size()), 0, &face.face) != 0) {
        ofLogError() << "text: " << path << " is not a readable font file";
        return false;
    }
    FT_Select_Charmap(face.face, FT_ENCODING_UNICODE);
    // A dpi of 0 or less means 72, where one point is one pixel.
    FT_UInt res = FT_UInt(dpi > 0 ? dpi : 72);
    // The size goes in as 26.6: 12 becomes 768.
    if (FT_Set_Char_Size(face.face, 0, FT_F26Dot6(size) * 64, res, res) != 0) {
        ofLogError() << "text: " << path << " cannot be set to size " << size;
        return false;
    }

    std::vector<Placed> placed;
    auto render = [&](char32_t c, ofGlyph& g) {
        Bitmap bm;
        // Only glyphs that rendered join the atlas; the others keep present false.
        if (renderGlyph(face.face, unsigned(c), antialiased, g, bm)) placed.push_back({&g, bm});
    };
    // Covers 32..126, or 32..255 with 127..159 skipped.
    const int last = fullCharacterSet ? 255 : 126;
    for (int c = 32; c <= last; ++c) {
        if (c >= 127 && c < 160) continue;  // control characters
        render(char32_t(c), out.glyphs[std::size_t(c)]);
    }
    for (char32_t c : extra) {
        if (c < 32 || (c >= 127 && c < 160)) continue;
        // References into the map stay valid as it grows.
        ofGlyph& g = c < 256 ? out.glyphs[c] : out.more[c];
        // The present check skips base-set characters and duplicates in extra, so none is rendered
        // twice.
        if (!g.present) render(c, g);
    }
    // The face's line height, baseline to baseline, in 26.6 converted to px.
    out.lineHeight = float(face.face->size->metrics.height) / 64.f;
    packAtlas(out, placed);
    readKerning(face.face, out);
    return true;
}
