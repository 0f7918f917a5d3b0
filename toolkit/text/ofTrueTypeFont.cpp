#include "ofTrueTypeFont.h"

#include <algorithm>
#include <limits>

#include "ofFileUtils.h"
#include "ofFontRaster.h"
#include "ofTexture.h"

struct ofTrueTypeFont::Impl {
    bool loaded = false;
    int size = 0;
    ofFontRaster raster;
    ofTexture atlas;

    // Calls fn(glyph, penX, baselineY) for each drawable byte of text, with the
    // pen relative to the start of the first baseline. Bytes outside the loaded
    // character set are skipped; "\n" starts a new line below.
    template <class Fn>
    float layout(const std::string& text, Fn fn) const {
        float penX = 0, lineY = 0, widest = 0;
        unsigned char prev = 0;
        for (unsigned char c : text) {
            if (c == '\n') {
                widest = std::max(widest, penX);
                penX = 0;
                lineY += raster.lineHeight;
                prev = 0;
                continue;
            }
            const ofGlyph& g = raster.glyphs[c];
            if (!g.present) continue;
            if (prev) penX += raster.kern(prev, c);
            fn(g, penX, lineY);
            penX += g.advance;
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
    std::string path = ofToDataPath(fileName);
    if (!ofRasterizeFont(path, size, antialiased, fullCharacterSet, dpi, impl->raster)) {
        return false;
    }
    const ofFontRaster& r = impl->raster;
    impl->atlas.allocate(r.atlasWidth, r.atlasHeight, GL_RGBA);
    impl->atlas.loadData(r.atlas.data(), r.atlasWidth, r.atlasHeight, GL_RGBA);
    // The texture holds its own copy; the raster keeps only the metrics.
    impl->raster.atlas = std::vector<unsigned char>();
    impl->loaded = true;
    impl->size = size;
    return true;
}

bool ofTrueTypeFont::isLoaded() const {
    return impl->loaded;
}
int ofTrueTypeFont::getSize() const {
    return impl->size;
}
float ofTrueTypeFont::getLineHeight() const {
    return impl->loaded ? impl->raster.lineHeight : 0;
}
const ofTexture& ofTrueTypeFont::getAtlas() const {
    return impl->atlas;
}

float ofTrueTypeFont::stringWidth(const std::string& text) const {
    if (!impl->loaded) return 0;
    return impl->layout(text, [](const ofGlyph&, float, float) {});
}

float ofTrueTypeFont::stringHeight(const std::string& text) const {
    if (!impl->loaded) return 0;
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
    impl->layout(text, [&](const ofGlyph& g, float, float lineY) {
        if (g.height == 0) return;
        top = std::min(top, lineY - g.top);
        bottom = std::max(bottom, lineY - g.top + g.height);
    });
    return bottom > top ? bottom - top : 0;
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!impl->loaded) return;
    const ofTexture& atlas = impl->atlas;
    impl->layout(text, [&](const ofGlyph& g, float penX, float lineY) {
        if (g.width == 0 || g.height == 0) return;
        atlas.drawSubsection(x + penX + g.left, y + lineY - g.top, g.width, g.height, g.atlasX,
                             g.atlasY, g.width, g.height);
    });
}
