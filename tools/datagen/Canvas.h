#pragma once
// An RGBA picture in floating point, premultiplied by alpha, that shapes are
// painted onto with anti-aliased edges. Shapes are given as signed distance
// functions (negative inside, in pixels); a pixel's coverage is how far its
// centre lies inside, so every edge is smoothed over about one pixel. Shapes
// are placed in units of `unit` pixels, so one drawing can be made at any size.
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), each 0 ... 1
};

Rgba rgb255(int r, int g, int b, float a = 1.0f);
Rgba mix(const Rgba& x, const Rgba& y, float t);  // t 0 ... 1

struct Vec2 {
    float x = 0, y = 0;
};

class Canvas {
public:
    using Sdf = std::function<float(float x, float y)>;   // px, negative inside
    using Paint = std::function<Rgba(float x, float y)>;  // colour at a pixel centre

    // width x height units of unit px each.
    Canvas(int width, int height, float unit = 1);
    int width() const { return w; }   // px
    int height() const { return h; }  // px
    float unit() const { return u; }  // px per unit

    // The shapes below take units; blend, set and fill take pixels.

    // Composites the colour over the pixel with the given extra coverage 0 ... 1.
    void blend(int x, int y, const Rgba& c, float coverage);
    // Replaces the pixel (used by images computed pixel by pixel).
    void set(int x, int y, const Rgba& c);
    void fillAll(const Paint& paint);  // paint gets units

    // Paints every pixel of the box [x0, x1) x [y0, y1) that the shape covers.
    void fill(float x0, float y0, float x1, float y1, const Sdf& sdf, const Paint& paint);

    void disc(Vec2 c, float r, const Rgba& col);
    void circleStroke(Vec2 c, float r, float width, const Rgba& col);
    void line(Vec2 a, Vec2 b, float width, const Rgba& col);  // round caps
    void roundRect(float x, float y, float w, float h, float radius, const Rgba& col);
    void roundRectStroke(float x, float y, float w, float h, float radius, float width,
                         const Rgba& col);
    // Part of the ring between radii r0 and r1, from angle a0 to a1 (radians,
    // clockwise on screen since y grows downward).
    void ringSector(Vec2 c, float r0, float r1, float a0, float a1, const Rgba& col);
    void arrow(Vec2 a, Vec2 b, float width, float headSize, const Rgba& col);
    void polygon(const std::vector<Vec2>& points, const Rgba& col);  // any simple polygon
    // Composites a straight-alpha RGBA picture of iw x ih px, its top left at
    // (x, y) units (rounded to the pixel).
    void image(const std::vector<unsigned char>& rgba, int iw, int ih, float x, float y);
    // Limits all painting to a rectangle until clearClip().
    void setClip(float x, float y, float cw, float ch);
    void clearClip();

    // 8-bit RGBA, rows top first, straight alpha; deterministic rounding.
    std::vector<unsigned char> toRgba8() const;
    bool savePng(const std::string& path) const;

private:
    int w, h;
    float u;
    std::vector<float> px;  // premultiplied r, g, b, a per pixel
    float clipX0 = -1e9f, clipY0 = -1e9f, clipX1 = 1e9f, clipY1 = 1e9f;
};

// Signed distances, in pixels, used by the shapes above and by the pictures.
float sdCircle(float x, float y, Vec2 c, float r);
float sdSegment(float x, float y, Vec2 a, Vec2 b);
float sdPolygon(float x, float y, const std::vector<Vec2>& v);
float sdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r);
