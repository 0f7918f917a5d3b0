#include "ofTrueTypeFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ofAppState.h"
#include "ofFileUtils.h"
#include "ofFontRaster.h"
#include "ofTexture.h"

struct ofTrueTypeFont::Impl {
    bool loaded = false;
    int size = 0;
    ofFontRaster raster;
    ofTexture atlas;
    // Glyphs are rasterised at the screen's pixel density, so that a font
    // pixel gets as many atlas pixels as it gets screen pixels; metrics are
    // divided by unit to stay in font pixels.
    float unit = 1;    // atlas pixels per font pixel
    std::string path;  // to rasterise again for another density
    bool antialiased = true, fullCharacterSet = false;
    int dpi = 0;
    // Code points beyond the base set that text has asked for, sorted; each is
    // rasterised with the base set from then on (or drawn as the placeholder
    // when the font lacks it).
    std::vector<char32_t> asked;

    bool rasterise(float density) {
        const int rasterSize = std::max(size, static_cast<int>(std::lround(size * density)));
        ofFontRaster r;
        if (!ofRasterizeFont(path, rasterSize, antialiased, fullCharacterSet, dpi, r, asked)) {
            return false;
        }
        raster = std::move(r);
        unit = static_cast<float>(rasterSize) / static_cast<float>(size);
        atlas.clear();
        atlas.allocate(raster.atlasWidth, raster.atlasHeight, GL_RGBA);
        atlas.loadData(raster.atlas.data(), raster.atlasWidth, raster.atlasHeight, GL_RGBA);
        // The texture holds its own copy; the raster keeps only the metrics.
        raster.atlas = std::vector<unsigned char>();
        return true;
    }
    static float screenDensity() { return std::max(1.0f, ofGetPixelDensity()); }

    bool inBaseSet(char32_t c) const {
        return (c >= 32 && c <= 126) || (fullCharacterSet && c >= 160 && c <= 255);
    }
    // Rasterises again with the code points of text that were never asked for
    // (a rare event: the first sample name in another script, say).
    void learn(const std::string& text) {
        std::vector<char32_t> fresh;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = ofNextCodePoint(text, i);
            if (c < 32 || inBaseSet(c)) continue;
            if (!std::binary_search(asked.begin(), asked.end(), c)) fresh.push_back(c);
        }
        if (fresh.empty()) return;
        fresh.push_back(kPlaceholder);
        fresh.push_back(U'?');
        asked.insert(asked.end(), fresh.begin(), fresh.end());
        std::sort(asked.begin(), asked.end());
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        rasterise(unit);
    }
    static constexpr char32_t kPlaceholder = 0xFFFD;
    // What a code point the font lacks shows as: the replacement character, or "?".
    const ofGlyph& placeholder() const {
        const ofGlyph& g = raster.glyph(kPlaceholder);
        return g.present ? g : raster.glyph(U'?');
    }

    // Calls fn(glyph, penX, baselineY) for each code point of the UTF-8 text,
    // with the pen relative to the start of the first baseline. Control
    // characters are skipped, one the font lacks shows as the placeholder;
    // "\n" starts a new line below.
    template <class Fn>
    float layout(const std::string& text, Fn fn) const {
        float penX = 0, lineY = 0, widest = 0;
        char32_t prev = 0;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = ofNextCodePoint(text, i);
            if (c == '\n') {
                widest = std::max(widest, penX);
                penX = 0;
                lineY += raster.lineHeight / unit;
                prev = 0;
                continue;
            }
            if (c < 32 || c == 127) continue;
            const ofGlyph* found = &raster.glyph(c);
            if (!found->present) found = &placeholder();
            if (!found->present) continue;
            const ofGlyph& g = *found;
            if (prev) penX += raster.kern(prev, c) / unit;
            fn(g, penX, lineY);
            penX += g.advance / unit;
            prev = c;
        }
        return std::max(widest, penX);
    }
};

ofTrueTypeFont::ofTrueTypeFont() : impl(new Impl) {}
ofTrueTypeFont::~ofTrueTypeFont() {
    delete impl;
}

bool ofTrueTypeFont::loadFont(const std::string& fileName, int size, bool antialiased,
                              bool fullCharacterSet, bool /*makeContours*/, float /*simplifyAmt*/,
                              int dpi) {
    impl->loaded = false;
    impl->size = 0;
    impl->atlas.clear();
    impl->path = ofToDataPath(fileName);
    impl->antialiased = antialiased;
    impl->fullCharacterSet = fullCharacterSet;
    impl->dpi = dpi;
    impl->size = size;
    impl->asked.clear();
    if (!impl->rasterise(Impl::screenDensity())) {
        impl->size = 0;
        return false;
    }
    impl->loaded = true;
    return true;
}

bool ofTrueTypeFont::isLoaded() const {
    return impl->loaded;
}
int ofTrueTypeFont::getSize() const {
    return impl->size;
}
float ofTrueTypeFont::getLineHeight() const {
    return impl->loaded ? impl->raster.lineHeight / impl->unit : 0;
}
float ofTrueTypeFont::getAtlasScale() const {
    return impl->unit;
}
const ofTexture& ofTrueTypeFont::getAtlas() const {
    return impl->atlas;
}

float ofTrueTypeFont::stringWidth(const std::string& text) const {
    if (!impl->loaded) return 0;
    impl->learn(text);
    return impl->layout(text, [](const ofGlyph&, float, float) {});
}

float ofTrueTypeFont::stringHeight(const std::string& text) const {
    if (!impl->loaded) return 0;
    impl->learn(text);
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
    const float unit = impl->unit;
    impl->layout(text, [&](const ofGlyph& g, float, float lineY) {
        if (g.height == 0) return;
        top = std::min(top, lineY - g.top / unit);
        bottom = std::max(bottom, lineY - (g.top - g.height) / unit);
    });
    return bottom > top ? bottom - top : 0;
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!impl->loaded) return;
    // The window went to a screen of another density: glyphs made for it.
    const float density = Impl::screenDensity();
    const float wanted = std::max(impl->size, static_cast<int>(std::lround(impl->size * density))) /
                         static_cast<float>(impl->size);
    if (wanted != impl->unit) impl->rasterise(density);
    impl->learn(text);
    const ofTexture& atlas = impl->atlas;
    const float unit = impl->unit;
    impl->layout(text, [&](const ofGlyph& g, float penX, float lineY) {
        if (g.width == 0 || g.height == 0) return;
        atlas.drawSubsection(x + penX + g.left / unit, y + lineY - g.top / unit, g.width / unit,
                             g.height / unit, g.atlasX, g.atlasY, g.width, g.height);
    });
}
