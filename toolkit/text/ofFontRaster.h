#pragma once
// Internal to the text library: rasterises a font file's characters with
// FreeType, packs them into one RGBA atlas (white, coverage in alpha) and
// keeps the metrics needed to measure and lay out text. Characters are
// Unicode code points: the base set by index, any others asked for by name.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ofGlyph {
    bool present = false;        // the character set holds it and the font has it
    float advance = 0;           // pen advance, px
    int left = 0;                // ink left edge relative to the pen, px
    int top = 0;                 // ink top above the baseline, px
    int width = 0, height = 0;   // ink box, px (0 for blanks such as space)
    int atlasX = 0, atlasY = 0;  // ink box position in the atlas, px
};

struct ofFontRaster {
    std::vector<ofGlyph> glyphs = std::vector<ofGlyph>(256);  // code points 0..255
    std::unordered_map<char32_t, ofGlyph> more;               // code points from 256 on
    std::unordered_map<uint16_t, float> kerning;  // (left << 8 | right) -> px, non-zero only
    float lineHeight = 0;                         // baseline to baseline, px
    int atlasWidth = 0, atlasHeight = 0;
    std::vector<unsigned char> atlas;  // atlasWidth x atlasHeight RGBA, rows top first

    float kern(char32_t left, char32_t right) const;  // only pairs below 256 kern
    // The glyph of code point c; one that is not present when it was not rasterised.
    const ofGlyph& glyph(char32_t c) const;
};

// Fills out from the font at path: 32..126 (and 160..255 with fullCharacterSet)
// plus the code points in extra. False (with one log line) when the file is
// missing, unreadable or not a font, or size is not positive.
bool ofRasterizeFont(const std::string& path, int size, bool antialiased, bool fullCharacterSet,
                     int dpi, ofFontRaster& out, const std::vector<char32_t>& extra = {});

// Decodes the UTF-8 code point starting at text[i] and moves i past it. A byte
// that starts no valid sequence (also an overlong or surrogate form) gives
// U+FFFD and moves on by one byte, so any byte string decodes.
char32_t ofNextCodePoint(const std::string& text, std::size_t& i);
