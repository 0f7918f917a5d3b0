#pragma once
// A TrueType font rendered with FreeType into a glyph atlas at load time and
// drawn as textured quads in the current colour and transform. Sizes are the
// font's pixels. The atlas has as many pixels per font pixel as the screen has
// per window point (rasterised again if that changes). An unloaded font
// measures 0 and refuses to draw. Text is UTF-8: characters beyond the loaded
// set are rasterised when first met, and those the font lacks (or bytes that
// are not UTF-8) show as a placeholder; control characters are skipped.
#include <string>

class ofTexture;

class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&) = delete;
    ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

    // fileName relative to the data folder; dpi 0 means the default (72).
    // fullCharacterSet false: U+0020..U+007E from the start, true: also U+00A0..U+00FF.
    // makeContours and simplifyAmt are accepted and ignored. On failure (one
    // log line) the font is left unloaded, even if it was loaded before.
    bool loadFont(const std::string& fileName, int size, bool antialiased = true,
                  bool fullCharacterSet = false, bool makeContours = false,
                  float simplifyAmt = 0.3f, int dpi = 0);
    bool isLoaded() const;
    int getSize() const;
    // Sum of pen advances with kerning (not the ink width); the widest line.
    float stringWidth(const std::string& text) const;
    // Ink height: top of the tallest glyph to the lowest descender; 0 for blanks.
    float stringHeight(const std::string& text) const;
    float getLineHeight() const;  // baseline to baseline for "\n", px
    // The glyph atlas: RGBA, white, coverage in alpha; unallocated while unloaded.
    const ofTexture& getAtlas() const;
    float getAtlasScale() const;  // atlas pixels per font pixel: the pixel density at load
    // (x, y) is the left end of the baseline; y grows downward.
    void drawString(const std::string& text, float x, float y) const;

private:
    struct Impl;
    Impl* impl;
};
