/*
 * Lays out and rasterises text with FreeType. The object owns a FreeType library and two faces,
 * stored as void pointers with the faces cast back by faceOf; the constructor opens them and the
 * destructor releases them. measure and draw both go through walk, which decodes UTF-8, applies
 * kerning and loads each glyph: measure ignores the bitmaps and draw blends them into the canvas.
 * paragraph splits marked-up text into words made of bold and regular parts, measures each whole
 * word to decide where to wrap, then draws its parts one after another.
 */
#include "TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The lead byte gives the count of continuation bytes: none below 0x80, one below 0xE0,
        // two below 0xF0, otherwise three.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07); for "é" (C3 A9)
        // cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        // A sequence cut off by the end of the string keeps only the bits read so far.
        for (int k = 1; k <= extra && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

FT_Face faceOf(void* p) {
    return static_cast<FT_Face>(p);
}

// Walks the glyphs of a run, calling visit(bitmap, left, top) for each, and
// returns the advance in px. Kerning comes from the face's kern table.
template <typename Visit>
float walk(FT_Face face, const std::string& text, float size, float x, Visit visit) {
    // The size is rounded to whole pixels, so a fractional size lays out at the nearest integer
    // size.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(size)));
    float pen = x;
    FT_UInt previous = 0;
    for (char32_t cp : decodeUtf8(text)) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Kerning is looked up only between two found glyphs; index 0 means the character is
        // missing from the face.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            // FreeType gives 26.6 fixed point, hence the division by 64.
            pen += k.x / 64.0f;
        }
        // A glyph that fails to load is skipped: the pen does not advance and the previous glyph
        // for kerning stays unchanged.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        // left is the pen rounded to a pixel plus the bitmap's offset; top is the bitmap's height
        // above the baseline.
        visit(g->bitmap, std::lround(pen) + g->bitmap_left, g->bitmap_top);
        pen += g->advance.x / 64.0f;
        previous = index;
    }
    return pen - x;
}

struct Word {
    std::string text;
    bool bold;
};

// Splits marked-up text into words; a '*' toggles bold and may sit inside a word.
std::vector<std::vector<Word>> splitWords(const std::string& markup) {
    // Starts with one empty word so the first runs have somewhere to go.
    std::vector<std::vector<Word>> words(1);
    bool isBold = false;
    std::string run;
    // Emits the pending run with the bold state in force while it was collected; empty runs, such
    // as between "**", are dropped.
    auto flush = [&] {
        if (!run.empty()) words.back().push_back({run, isBold});
        run.clear();
    };
    for (char c : markup) {
        if (c == '*') {
            flush();
            isBold = !isBold;
        } else if (c == ' ') {
            flush();
            // Repeated spaces create no empty words; "a*b*c d" gives {a, b bold, c} and {d}.
            if (!words.back().empty()) words.emplace_back();
        } else {
            run += c;
        }
    }
    flush();
    // Drops the empty word left by a final space or by empty markup, so "" yields no words.
    if (words.back().empty()) words.pop_back();
    return words;
}

}  // namespace

TextRenderer::TextRenderer(const std::string& regularPath, const std::string& boldPath) {
    FT_Library lib = nullptr;
    // On failure every handle stays null and ok() reports false.
    if (FT_Init_FreeType(&lib) != 0) return;
    library = lib;
    FT_Face r = nullptr, b = nullptr;
    if (FT_New_Face(lib, regularPath.c_str(), 0, &r) == 0) regular = r;
    if (FT_New_Face(lib, boldPath.c_str(), 0, &b) == 0) bold = b;
    // The face that did open is still released by the destructor.
    if (!ok())
        std::fprintf(stderr, "datagen: cannot open fonts %s, %s\n", regularPath.c_str(),
                     boldPath.c_str());
}

TextRenderer::~TextRenderer() {
    // Faces are released before the library they were created from.
    if (regular) FT_Done_Face(faceOf(regular));
    if (bold) FT_Done_Face(faceOf(bold));
    if (library) FT_Done_FreeType(static_cast<FT_Library>(library));
}

float TextRenderer::measure(const std::string& text, float size, bool isBold) const {
    // Lays out with size taken directly as a pixel size, with no canvas scaling.
    return walk(faceOf(isBold ? bold : regular), text, size, 0, [](const FT_Bitmap&, int, int) {});
}

float TextRenderer::draw(Canvas& canvas, const std::string& text, float x, float y, float size,
                         bool isBold, const Rgba& colour) const {
    // Placed in the canvas's units, rasterised at its pixel size.
    const float u = canvas.unit();
    // The baseline is converted to pixels once; bitmap rows run downward from baseline - top.
    int baseline = int(std::lround(y * u));
    float advance = walk(faceOf(isBold ? bold : regular), text, size * u, x * u,
                         [&](const FT_Bitmap& bm, int left, int top) {
                             for (unsigned row = 0; row < bm.rows; ++row) {
                                 for (unsigned col = 0; col < bm.width; ++col) {
                                     // Each 8-bit coverage value becomes an opacity from 0 to 1;
                                     // pitch is the byte stride between rows.
                                     float cover = bm.buffer[row * bm.pitch + col] / 255.0f;
                                     canvas.blend(left + col, baseline - top + row, colour, cover);
                                 }
                             }
                         });
    // Converts the pixel advance back into canvas units.
    return x + advance / u;
}

void TextRenderer::drawCentred(Canvas& canvas, const std::string& text, float cx, float y,
                               float size, bool isBold, const Rgba& colour) const {
    // Starts half the measured width to the left of cx.
    draw(canvas, text, cx - measure(text, size, isBold) / 2, y, size, isBold, colour);
}

float TextRenderer::paragraph(Canvas& canvas, const std::string& markup, float x, float y,
                              float maxWidth, float size, float lineHeight, const Rgba& colour,
                              const Rgba& accent) const {
    // The gap between words is the regular face's space, even next to bold words.
    float space = measure(" ", size, false);
    float pen = x;
    for (const auto& word : splitWords(markup)) {
        float width = 0;
        for (const Word& part : word) width += measure(part.text, size, part.bold);
        // A word moves to a new line only if it is not the first on its line, so a word wider than
        // maxWidth sits alone instead of leaving an empty line; with maxWidth 100, pen at x + 70
        // and a word 40 wide, 110 > 100 and it wraps.
        if (pen > x && pen + width > x + maxWidth) {
            pen = x;
            y += lineHeight;
        }
        for (const Word& part : word)
            pen = draw(canvas, part.text, pen, y, size, part.bold, part.bold ? accent : colour);
        // The space after each word counts in the next word's fit test.
        pen += space;
    }
    return y + lineHeight;
}
