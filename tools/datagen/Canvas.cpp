/*
 * Rasterises vector shapes into a float RGBA buffer kept premultiplied by alpha, then turns it
 * into 8-bit straight-alpha bytes for a PNG. Each shape method scales its unit coordinates by u
 * into pixels, builds a signed distance lambda and a colour, and hands both to fill. fill turns
 * distance into coverage per pixel and composites through blend, and only blend honours the clip
 * rectangle that setClip and clearClip move. fillAll and set replace pixels outright. The free sd
 * functions return pixel distances and are shared with callers that draw their own pictures.
 */
#include "Canvas.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

// Only the colour channels are divided by 255; alpha is taken as given, already 0 ... 1.
Rgba rgb255(int r, int g, int b, float a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

// Plain linear interpolation of all four channels, alpha included: t 0 gives x, t 1 gives y, and
// nothing clamps t.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// Distance to the centre minus the radius: -r at the centre, 0 on the rim.
float sdCircle(float x, float y, Vec2 c, float r) {
    return std::hypot(x - c.x, y - c.y) - r;
}

float sdSegment(float x, float y, Vec2 a, Vec2 b) {
    float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float len2 = bx * bx + by * by;
    // t is the point's projection onto the segment, clamped to its ends, so past an end the
    // distance is to that endpoint; a zero-length segment measures to a. The result is never
    // negative, so callers subtract half a width to get a filled shape.
    float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - bx * t, py - by * t);
}

float sdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    // Each axis is shifted by r, so the box shrinks by r and its corners grow back round with
    // radius r. For hw = hh = 10 and r = 0, the centre gives -10 and a point 13 to the right gives
    // 3.
    float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float sdPolygon(float x, float y, const std::vector<Vec2>& v) {
    // Distance to the nearest edge, signed by the even-odd crossing count.
    float d = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, sdSegment(x, y, v[j], v[i]));
        // The half-open test on y counts a vertex shared by two edges once. The division runs only
        // when the edge's ends straddle y, so its denominator is not zero there. A crossing counts
        // only when it lies right of the point.
        if ((v[i].y > y) != (v[j].y > y) &&
            x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

// Pixel size is rounded: 100 x 50 units at unit 1.5 gives 150 x 75 px. The buffer starts all zero,
// which is transparent black.
Canvas::Canvas(int width, int height, float unit)
    : w(int(std::lround(width * unit))),
      h(int(std::lround(height * unit))),
      u(unit),
      px(size_t(w) * h * 4, 0) {}

static Vec2 scaled(Vec2 p, float u) {
    return {p.x * u, p.y * u};
}

void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    if (x < clipX0 || y < clipY0 || x >= clipX1 || y >= clipY1) return;
    // Premultiplied over: the straight colour is scaled by its effective alpha, and the old pixel
    // keeps 1 - a of itself. Pixels off the canvas or outside the clip are skipped, and so is zero
    // coverage.
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    float* p = &px[(size_t(y) * w + x) * 4];
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

// Unlike blend, this ignores both the clip rectangle and the old value, and stores the colour
// premultiplied.
void Canvas::set(int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float* p = &px[(size_t(y) * w + x) * 4];
    float a = std::clamp(c.a, 0.0f, 1.0f);
    p[0] = c.r * a;
    p[1] = c.g * a;
    p[2] = c.b * a;
    p[3] = a;
}

void Canvas::fillAll(const Paint& paint) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, paint((x + 0.5f) / u, (y + 0.5f) / u));
}

void Canvas::fill(float x0, float y0, float x1, float y1, const Sdf& sdf, const Paint& paint) {
    // The box is widened by one pixel and clamped to the canvas because the anti-aliased edge
    // reaches half a pixel beyond the shape.
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(w, int(std::ceil(x1)) + 1), iy1 = std::min(h, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float cx = x + 0.5f, cy = y + 0.5f;
            // Coverage is 1 half a pixel inside the edge or deeper, 0.5 on the edge and 0 half a
            // pixel outside. Paint here gets pixel coordinates, not units.
            float cover = std::clamp(0.5f - sdf(cx, cy), 0.0f, 1.0f);
            if (cover > 0) blend(x, y, paint(cx, cy), cover);
        }
    }
}

static Canvas::Paint solid(const Rgba& c) {
    return [c](float, float) { return c; };
}

void Canvas::disc(Vec2 c, float r, const Rgba& col) {
    c = scaled(c, u);
    r *= u;
    fill(
        c.x - r, c.y - r, c.x + r, c.y + r, [=](float x, float y) { return sdCircle(x, y, c, r); },
        solid(col));
}

// The absolute distance minus half the width makes a band of that width, centred on the circle of
// radius r.
void Canvas::circleStroke(Vec2 c, float r, float width, const Rgba& col) {
    c = scaled(c, u);
    r *= u;
    width *= u;
    float e = r + width;
    fill(
        c.x - e, c.y - e, c.x + e, c.y + e,
        [=](float x, float y) { return std::fabs(sdCircle(x, y, c, r)) - width * 0.5f; },
        solid(col));
}

// Subtracting half the width from the segment distance gives a capsule, which is where the round
// caps come from.
void Canvas::line(Vec2 a, Vec2 b, float width, const Rgba& col) {
    a = scaled(a, u);
    b = scaled(b, u);
    width *= u;
    float e = width;
    fill(
        std::min(a.x, b.x) - e, std::min(a.y, b.y) - e, std::max(a.x, b.x) + e,
        std::max(a.y, b.y) + e,
        [=](float x, float y) { return sdSegment(x, y, a, b) - width * 0.5f; }, solid(col));
}

// x, y is the top-left corner; sdRoundBox needs the centre and half sizes instead.
void Canvas::roundRect(float x, float y, float rw, float rh, float radius, const Rgba& col) {
    x *= u, y *= u, rw *= u, rh *= u, radius *= u;
    float cx = x + rw / 2, cy = y + rh / 2;
    fill(
        x, y, x + rw, y + rh,
        [=](float px, float py) { return sdRoundBox(px, py, cx, cy, rw / 2, rh / 2, radius); },
        solid(col));
}

// The band is width wide and centred on the rounded outline, half of it inside and half outside.
void Canvas::roundRectStroke(float x, float y, float rw, float rh, float radius, float width,
                             const Rgba& col) {
    x *= u, y *= u, rw *= u, rh *= u, radius *= u, width *= u;
    float cx = x + rw / 2, cy = y + rh / 2;
    fill(
        x - width, y - width, x + rw + width, y + rh + width,
        [=](float px, float py) {
            return std::fabs(sdRoundBox(px, py, cx, cy, rw / 2, rh / 2, radius)) - width / 2;
        },
        solid(col));
}

void Canvas::ringSector(Vec2 c, float r0, float r1, float a0, float a1, const Rgba& col) {
    c = scaled(c, u);
    r0 *= u;
    r1 *= u;
    // In a frame whose +y axis is the wedge's middle direction, the wedge is
    // symmetric, so one side edge (folded by |x|) gives the side distance.
    float mid = (a0 + a1) / 2, half = (a1 - a0) / 2;
    float cm = std::cos(mid), sm = std::sin(mid), sh = std::sin(half), ch = std::cos(half);
    fill(
        c.x - r1, c.y - r1, c.x + r1, c.y + r1,
        [=](float x, float y) {
            float dx = x - c.x, dy = y - c.y;
            // along is the component on the middle direction, across the folded distance off it.
            // ring is negative only between the two radii.
            float along = dx * cm + dy * sm, across = std::fabs(-dx * sm + dy * cm);
            float ring = std::max(r0 - std::hypot(dx, dy), std::hypot(dx, dy) - r1);
            // t projects the point onto the edge ray at angle half from the middle, never behind
            // its start. side is the distance to that ray, negative on the middle's side. The max
            // of ring and side intersects the two regions.
            float t = std::max(across * sh + along * ch, 0.0f);
            float m = std::hypot(across - sh * t, along - ch * t);
            float side = (ch * across - sh * along) > 0 ? m : -m;
            return std::max(ring, side);
        },
        solid(col));
}

void Canvas::arrow(Vec2 a, Vec2 b, float width, float headSize, const Rgba& col) {
    float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    // A zero-length arrow draws nothing, which also keeps the division below finite.
    if (len <= 0) return;
    float ux = dx / len, uy = dy / len;
    // The shaft stops at the head's base, headSize back from the tip, so it does not show past the
    // tip.
    Vec2 base{b.x - ux * headSize, b.y - uy * headSize};
    line(a, base, width, col);
    // The head's base is 1.2 x headSize wide. The shaft goes through line, which scales for
    // itself, so only the head's points are scaled here.
    Vec2 l{base.x - uy * headSize * 0.6f, base.y + ux * headSize * 0.6f};
    Vec2 r{base.x + uy * headSize * 0.6f, base.y - ux * headSize * 0.6f};
    b = scaled(b, u);
    l = scaled(l, u);
    r = scaled(r, u);
    // Triangle as the intersection of three half planes.
    auto edge = [](Vec2 p, Vec2 q, float x, float y) {
        float ex = q.x - p.x, ey = q.y - p.y, el = std::hypot(ex, ey);
        // Signed distance to the line through p and q. With b, l, r in this order, inside is
        // negative for every edge: for a = (0, 0), b = (10, 0) and headSize 4, the point (8, 0)
        // gives -4.8, -9.6 and -4.8.
        return ((x - p.x) * ey - (y - p.y) * ex) / el;
    };
    fill(
        std::min({b.x, l.x, r.x}), std::min({b.y, l.y, r.y}), std::max({b.x, l.x, r.x}),
        std::max({b.y, l.y, r.y}),
        [=](float x, float y) {
            return std::max({edge(b, l, x, y), edge(l, r, x, y), edge(r, b, x, y)});
        },
        solid(col));
}

void Canvas::polygon(const std::vector<Vec2>& shape, const Rgba& col) {
    // Fewer than three points enclose nothing, so they are skipped.
    if (shape.size() < 3) return;
    std::vector<Vec2> points;
    for (Vec2 p : shape) points.push_back(scaled(p, u));
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Capturing points by reference holds because fill calls the lambda only before it returns.
    // Each pixel in the box tests every edge.
    fill(
        x0, y0, x1, y1, [&](float x, float y) { return sdPolygon(x, y, points); }, solid(col));
}

void Canvas::image(const std::vector<unsigned char>& rgba, int iw, int ih, float ux, float uy) {
    // Only the top left is rounded to a pixel. The picture is copied one source pixel to one
    // canvas pixel at any unit, through blend, so the clip and canvas bounds apply. rgba must hold
    // iw x ih x 4 bytes.
    const int x = int(std::lround(ux * u)), y = int(std::lround(uy * u));
    for (int j = 0; j < ih; ++j) {
        for (int i = 0; i < iw; ++i) {
            const unsigned char* p = &rgba[(size_t(j) * iw + i) * 4];
            blend(x + i, y + j, rgb255(p[0], p[1], p[2], p[3] / 255.0f), 1.0f);
        }
    }
}

// The clip is stored in pixels and compared with pixel indices in blend: x 10 and width 20 at unit
// 2 admit columns 20 to 59.
void Canvas::setClip(float x, float y, float cw, float ch) {
    clipX0 = x * u;
    clipY0 = y * u;
    clipX1 = (x + cw) * u;
    clipY1 = (y + ch) * u;
}

void Canvas::clearClip() {
    // These are the same limits the members start with, far outside any canvas.
    clipX0 = clipY0 = -1e9f;
    clipX1 = clipY1 = 1e9f;
}

std::vector<unsigned char> Canvas::toRgba8() const {
    std::vector<unsigned char> out(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const float* p = &px[i * 4];
        float a = p[3];
        for (int k = 0; k < 3; ++k) {
            // Colour is divided back out of alpha, and a fully transparent pixel stores black.
            // Premultiplied red 0.25 at alpha 0.5 gives 0.5, which scales to 127.5 and rounds away
            // from zero to 128.
            float v = a > 0 ? p[k] / a : 0.0f;
            out[i * 4 + k] = (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f);
        }
        out[i * 4 + 3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f);
    }
    return out;
}

bool Canvas::savePng(const std::string& path) const {
    std::vector<unsigned char> bytes = toRgba8();
    // Row stride is w x 4 bytes; stb returns nonzero on success.
    return stbi_write_png(path.c_str(), w, h, 4, bytes.data(), w * 4) != 0;
}
