#pragma once
// Internal to the text library: rasterises a font file's characters with
// FreeType once, packs them into one RGBA atlas (white, coverage in alpha) and
// keeps the metrics needed to measure and lay out byte strings.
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
    std::vector<ofGlyph> glyphs = std::vector<ofGlyph>(256);  // by byte value (Latin-1)
    std::unordered_map<uint16_t, float> kerning;  // (left << 8 | right) -> px, non-zero only
    float lineHeight = 0;                         // baseline to baseline, px
    int atlasWidth = 0, atlasHeight = 0;
    std::vector<unsigned char> atlas;  // atlasWidth x atlasHeight RGBA, rows top first

    float kern(unsigned char left, unsigned char right) const;
};

// Fills out from the font at path; false (with one log line) when the file is
// missing, unreadable or not a font, or size is not positive.
bool ofRasterizeFont(const std::string& path, int size, bool antialiased, bool fullCharacterSet,
                     int dpi, ofFontRaster& out);
