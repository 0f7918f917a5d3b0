#pragma once
// A TrueType font rendered with FreeType into a glyph atlas at load time and
// drawn as textured quads in the current colour and transform. Sizes are the
// font's pixels. An unloaded font measures 0 and refuses to draw.
#include <string>

class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&) = delete;
    ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

    // fileName relative to the data folder; dpi 0 means the default (72).
    bool loadFont(const std::string& fileName, int size, bool antialiased = true,
                  bool fullCharacterSet = false, bool makeContours = false,
                  float simplifyAmt = 0.3f, int dpi = 0);
    bool isLoaded() const;
    int getSize() const;
    float stringWidth(const std::string& text) const;
    float stringHeight(const std::string& text) const;  // ink height of the text
    // (x, y) is the left end of the baseline; y grows downward.
    void drawString(const std::string& text, float x, float y) const;

private:
    struct Impl;
    Impl* impl;
};
