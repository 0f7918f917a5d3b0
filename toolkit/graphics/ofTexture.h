#pragma once
// A texture whose pixels are kept in memory and uploaded to GL when first
// drawn with a context current, so textures can be built before the window
// exists and checked in tests without one. GL gets every smaller level too
// (alpha-weighted halves), so pictures drawn far below their size stay smooth.
#include <vector>

#include "ofGL.h"

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;

    // internalFormat GL_RGBA, GL_RGB or GL_LUMINANCE; sizes below 1 leave it unallocated.
    void allocate(int w, int h, int internalFormat);
    // Copies w x h pixels of glFormat (GL_RGBA, GL_RGB or GL_LUMINANCE), rows top
    // first, converting to the internal format; allocates first if unallocated.
    void loadData(const unsigned char* data, int w, int h, int glFormat);
    void clear();
    bool isAllocated() const;
    float getWidth() const;
    float getHeight() const;
    int getInternalFormat() const;
    const std::vector<unsigned char>& getPixels() const;  // stored pixels, as allocated

    // Draws stretched to (x, y, w, h), tinted by the current colour.
    void draw(float x, float y, float w, float h) const;
    // Draws the source rectangle (sx, sy, sw, sh), in texture pixels, into (x, y, w, h).
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw,
                        float sh) const;

private:
    int width = 0, height = 0, internalFormat = 0;
    std::vector<unsigned char> pixels;
    mutable unsigned int glId = 0;
    mutable int sheetLayer = -1;        // its layer of the picture sheet, -1: its own glId
    mutable unsigned glGeneration = 0;  // context the id and layer belong to
    mutable bool dirty = false;
    // By level: how far from the centre, in widths, any sampling at that
    // level or a finer one can find alpha above 0 (square RGBA pictures only).
    mutable std::vector<float> reach;
    // By level: how far from the centre, in widths, all sampling at that level
    // and the finer ones reads only opaque texels (0 where the centre is not).
    mutable std::vector<float> interior;

    bool upload() const;  // true when GL holds the current pixels
    void measureReach() const;
    // Draws an unsheared square picture: only the polygon around what
    // sampling can show, when that is smaller than the square, with an
    // occluder inside its opaque interior.
    bool drawCut(float x, float y, float w, float h) const;
    void drawPolygon(float x, float y, float w, float h, float outer, int corners) const;
    void addOccluder(float x, float y, float w, float h, float side, int level) const;
    void uploadOwn() const;     // as a texture of its own, at glId
    void uploadLevels() const;  // the pixels and every smaller level, to the bound id
};
