#include "ofTexture.h"

#include <algorithm>
#include <cmath>

#include "ofGraphics.h"
#include "ofGraphicsBatch.h"
#include "ofLog.h"
#include "ofMipmap.h"
#include "ofTextureSheet.h"

namespace {
int channelsOf(int glFormat) {
    switch (glFormat) {
        case GL_LUMINANCE:
            return 1;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            return 0;
    }
}

// One pixel from src (sc channels) into dst (dc channels); grey takes red,
// and a missing alpha is opaque.
void convertPixel(const unsigned char* src, int sc, unsigned char* dst, int dc) {
    unsigned char r = src[0];
    unsigned char g = sc >= 3 ? src[1] : r;
    unsigned char b = sc >= 3 ? src[2] : r;
    unsigned char a = sc == 4 ? src[3] : 255;
    if (dc == 1) {
        dst[0] = r;
        return;
    }
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    if (dc == 4) dst[3] = a;
}
}  // namespace

ofTexture::~ofTexture() {
    clear();
}

void ofTexture::allocate(int w, int h, int format) {
    clear();
    if (w < 1 || h < 1) return;
    if (channelsOf(format) == 0) {
        ofLogError() << "texture: unsupported internal format " << format;
        return;
    }
    width = w;
    height = h;
    internalFormat = format;
    pixels.assign(std::size_t(w) * h * channelsOf(format), 0);
    dirty = true;
}

void ofTexture::loadData(const unsigned char* data, int w, int h, int glFormat) {
    if (w < 1 || h < 1) return;
    int sc = channelsOf(glFormat);
    if (data == nullptr || sc == 0) {
        ofLogError() << "texture: cannot load " << w << "x" << h
                     << (data ? " pixels of an unsupported format" : " pixels from no data");
        return;
    }
    if (!isAllocated()) allocate(w, h, glFormat);
    if (w != width || h != height) {
        ofLogWarning() << "texture: " << w << "x" << h << " pixels loaded into a " << width << "x"
                       << height << " texture; only the overlap is kept";
    }
    int dc = channelsOf(internalFormat);
    int cw = std::min(w, width), ch = std::min(h, height);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            const unsigned char* s = data + (std::size_t(y) * w + x) * sc;
            unsigned char* d = pixels.data() + (std::size_t(y) * width + x) * dc;
            convertPixel(s, sc, d, dc);
        }
    }
    dirty = true;
}

void ofTexture::clear() {
    if (glId != 0 && ofGraphicsContextReady() && glGeneration == ofGraphicsContextGeneration()) {
        // Quads still pending may sample this texture.
        ofGraphicsFlush();
        GLuint id = glId;
        glDeleteTextures(1, &id);
    }
    glId = 0;
    ofSheetRemove(*this);
    sheetLayer = -1;
    reach.clear();
    width = height = internalFormat = 0;
    pixels.clear();
    dirty = false;
}

bool ofTexture::isAllocated() const {
    return width > 0 && height > 0;
}
float ofTexture::getWidth() const {
    return float(width);
}
float ofTexture::getHeight() const {
    return float(height);
}
int ofTexture::getInternalFormat() const {
    return internalFormat;
}
const std::vector<unsigned char>& ofTexture::getPixels() const {
    return pixels;
}

bool ofTexture::upload() const {
    if (!isAllocated() || !ofGraphicsContextReady()) return false;
    // An id from an earlier context is meaningless in this one.
    if (glGeneration != ofGraphicsContextGeneration()) {
        glId = 0;
        glGeneration = ofGraphicsContextGeneration();
        dirty = true;
    }
    if (dirty) {
        // Quads still pending must see the pixels they were drawn with.
        ofGraphicsFlush();
        sheetLayer = ofSheetPut(*this);
        if (sheetLayer < 0) uploadOwn();
        measureReach();
        dirty = false;
    }
    return true;
}

void ofTexture::uploadOwn() const {
    if (glId == 0) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glId = id;
    }
    glBindTexture(GL_TEXTURE_2D, glId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Pictures are mostly drawn far below their size: a level near the
    // drawn size averages every texel instead of picking scattered ones
    // that shimmer as the view moves. (On llvmpipe this costs CPU: it
    // samples two levels per pixel, and its caches were never the limit;
    // a shortcut reads the nearest level alone and is set at every bind.)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ofBatchMinFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    uploadLevels();
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Every level down to 1 x 1, as a texture with mipmap filtering is incomplete
// (and draws nothing) while any level is missing.
void ofTexture::uploadLevels() const {
    const int channels = channelsOf(internalFormat);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, internalFormat,
                 GL_UNSIGNED_BYTE, pixels.data());
    ofMipmapLevel level{width, height, {}};
    const unsigned char* above = pixels.data();
    for (int i = 1; level.width > 1 || level.height > 1; ++i) {
        level = ofMipmapHalve(above, level.width, level.height, channels);
        glTexImage2D(GL_TEXTURE_2D, i, internalFormat, level.width, level.height, 0, internalFormat,
                     GL_UNSIGNED_BYTE, level.texels.data());
        above = level.texels.data();
    }
}

void ofTexture::measureReach() const {
    reach.clear();
    interior.clear();
    if (internalFormat != GL_RGBA || width != height || width < 64) return;
    ofMipmapLevel level{width, height, pixels};
    float widest = 0, opaque = 0.5f;
    while (true) {
        // Bilinear sampling reads the texels whose centres lie within one
        // texel of the point on either axis.
        const float texel = 1.0f / float(level.width);
        for (int y = 0; y < level.height; ++y) {
            for (int x = 0; x < level.width; ++x) {
                const unsigned char alpha =
                    level.texels[(std::size_t(y) * level.width + x) * 4 + 3];
                const float cx = std::fabs((x + 0.5f) * texel - 0.5f);
                const float cy = std::fabs((y + 0.5f) * texel - 0.5f);
                if (alpha < 255) {
                    // The nearest point to the centre that reads this texel.
                    const float nx = std::max(0.0f, cx - texel), ny = std::max(0.0f, cy - texel);
                    opaque = std::min(opaque, std::sqrt(nx * nx + ny * ny));
                }
                if (alpha == 0) continue;
                const float dx = cx + texel, dy = cy + texel;
                widest = std::max(widest, std::sqrt(dx * dx + dy * dy));
            }
        }
        reach.push_back(widest);
        interior.push_back(opaque);
        if (level.width == 1) break;
        level = ofMipmapHalve(level.texels.data(), level.width, level.height, 4);
    }
}

// Pictures drawn at least this many pixels wide are cut to a 16-gon, those
// at least kFewCornersFrom to an octagon; smaller ones are drawn whole.
constexpr float kManyCornersFrom = 48, kFewCornersFrom = 24;

// Pictures such as discs are transparent in their corners, which fill costs
// a software renderer as much as the disc. Where the quad is an unsheared
// square on screen, a polygon around all that sampling can show there covers
// the very pixels that change.
bool ofTexture::drawCut(float x, float y, float w, float h) const {
    if (reach.empty()) return false;
    ofBatchPen pen;
    const ofBatchVertex o = pen.at(x, y), ex = pen.at(x + w, y), ey = pen.at(x, y + h);
    const float ax = ex.x - o.x, ay = ex.y - o.y, bx = ey.x - o.x, by = ey.y - o.y;
    const float side = std::sqrt(ax * ax + ay * ay);
    if (!(side > 0) || std::fabs(std::sqrt(bx * bx + by * by) - side) > 1e-3f * side ||
        std::fabs(ax * bx + ay * by) > 1e-3f * side * side) {
        return false;
    }
    // Trilinear filtering reads the level of the drawn size and the next
    // smaller one; half a level more allows for the renderer's estimate.
    const float lod = std::log2(float(width) / side);
    const int levels = int(reach.size());
    const int coarsest = std::min(levels - 1, std::max(0, int(std::floor(lod + 0.5f)) + 1));
    // A software renderer pays for every triangle it sets up as well as for
    // every pixel: a small picture's corners hold too few pixels to be worth
    // the triangles of a polygon around it.
    const int corners = side >= kManyCornersFrom ? 16 : (side >= kFewCornersFrom ? 8 : 0);
    const float outer =
        corners > 0 ? reach[coarsest] / std::cos(3.14159265358979f / float(corners)) : 1;
    if (outer >= 0.5f) {
        drawSubsection(x, y, w, h, 0, 0, getWidth(), getHeight());
    } else {
        drawPolygon(x, y, w, h, outer, corners);
    }
    if (ofBatchTakesOccluders()) addOccluder(x, y, w, h, side, coarsest);
    return true;
}

// The picture as a regular polygon of this radius (in widths) around its centre.
void ofTexture::drawPolygon(float x, float y, float w, float h, float outer, int corners) const {
    ofBatchPen pen;
    const bool onSheet = sheetLayer >= 0;
    const float scale = onSheet ? float(width) / float(ofSheetSide()) : 1.0f;
    const float layer = onSheet ? float(sheetLayer) : 0;
    ofBatchSpan span =
        ofBatchAppend(GL_TRIANGLES, onSheet ? ofBatchSheet : glId, corners, 3 * (corners - 2));
    for (int i = 0; i < corners; ++i) {
        const float a = 2 * 3.14159265358979f * float(i) / float(corners);
        const float u = 0.5f + outer * std::cos(a), v = 0.5f + outer * std::sin(a);
        span.vertices[i] = pen.textured(x + u * w, y + v * h, u * scale, v * scale, layer);
    }
    for (int i = 1; i + 1 < corners; ++i) {
        GLuint* tri = span.indices + 3 * (i - 1);
        tri[0] = span.first, tri[1] = span.first + GLuint(i), tri[2] = span.first + GLuint(i + 1);
    }
}

namespace {
// A regular polygon of `corners` inside the circle of `radius` (in widths)
// around the centre of the picture drawn at (x, y, w, h).
void addPolygon(ofBatchSpan (*append)(std::size_t, std::size_t), int corners, float x, float y,
                float w, float h, float radius) {
    ofBatchPen pen;
    ofBatchSpan span = append(std::size_t(corners), std::size_t(3 * (corners - 2)));
    for (int i = 0; i < corners; ++i) {
        const float a = 2 * 3.14159265358979f * float(i) / float(corners);
        span.vertices[i] =
            pen.at(x + (0.5f + radius * std::cos(a)) * w, y + (0.5f + radius * std::sin(a)) * h);
    }
    for (int i = 1; i + 1 < corners; ++i) {
        GLuint* tri = span.indices + 3 * (i - 1);
        tri[0] = span.first, tri[1] = span.first + GLuint(i), tri[2] = span.first + GLuint(i + 1);
    }
}
}  // namespace

// An octagon inside the circle where this picture, drawn opaque, hides
// whatever lies below it. A pixel of margin keeps it clear of the
// interpolation's rounding; small pictures hide too little to be worth it.
void ofTexture::addOccluder(float x, float y, float w, float h, float side, int level) const {
    constexpr float smallest = 4;  // pixels of radius
    const float inner = interior[level] - 1.0f / side;
    if (inner * side >= smallest) addPolygon(ofBatchAppendOccluder, 8, x, y, w, h, inner);
}
void ofTexture::draw(float x, float y, float w, float h) const {
    if (ofBatchDrawsNothing() || !upload()) return;
    if (!drawCut(x, y, w, h)) drawSubsection(x, y, w, h, 0, 0, getWidth(), getHeight());
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw,
                               float sh) const {
    if (ofBatchDrawsNothing() || !upload()) return;
    // On the sheet the texture covers the top left of its layer: dividing by
    // the layer's side (a power of two, like the texture's) gives the very
    // texel positions of the texture's own coordinates.
    const bool onSheet = sheetLayer >= 0;
    const float su = onSheet ? float(ofSheetSide()) : float(width);
    const float sv = onSheet ? float(ofSheetSide()) : float(height);
    const float u0 = sx / su, v0 = sy / sv, u1 = (sx + sw) / su, v1 = (sy + sh) / sv;
    const float layer = onSheet ? float(sheetLayer) : 0;
    ofBatchPen pen;
    const ofBatchVertex corners[4] = {
        pen.textured(x, y, u0, v0, layer), pen.textured(x + w, y, u1, v0, layer),
        pen.textured(x + w, y + h, u1, v1, layer), pen.textured(x, y + h, u0, v1, layer)};
    ofBatchQuad(onSheet ? ofBatchSheet : glId, corners);
}
