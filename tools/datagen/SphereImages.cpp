#include "SphereImages.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    float r, g, b;
};

Colour lerp(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

unsigned char byte(float v) {
    return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255);
}

// Runs shade(u, v, r) for every pixel, with (u, v) the pixel centre relative to
// the sphere centre in rim radii, and stores the colour it returns. Alpha is the
// anti-aliased disc coverage (soft over `edgePx`) times the shade's own alpha.
// Pixels outside keep the rim's colour so that texture filtering at the edge
// never blends in black.
template <typename Shade>
std::vector<unsigned char> render(int size, float edgePx, Shade shade) {
    std::vector<unsigned char> out(size_t(size) * size * 4);
    float half = size * 0.5f, rim = half * kRimFraction;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = x + 0.5f - half, dy = y + 0.5f - half;
            float rPx = std::hypot(dx, dy);
            float cover = std::clamp((rim - rPx) / edgePx + 0.5f, 0.0f, 1.0f);
            float clampR = std::min(rPx, rim - 0.5f * edgePx);
            float scale = rPx > 0 ? clampR / rPx : 0;
            float alpha = 1;
            Colour c = shade(dx * scale / rim, dy * scale / rim, clampR / rim, alpha);
            unsigned char* p = &out[(size_t(y) * size + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(cover * alpha);
        }
    }
    return out;
}

}  // namespace

// Both pictures are shades of grey: the instrument draws each sphere and its
// balls in its sample's colour, and the grey shading then shows in that hue.
std::vector<unsigned char> makeSphereOutside(int size) {
    const Colour deep{0.12f, 0.12f, 0.13f}, body{0.60f, 0.60f, 0.62f}, lit{0.93f, 0.93f, 0.94f};
    const Colour bounce{0.85f, 0.85f, 0.86f};
    // Key light from the upper left, toward the viewer.
    const float lx = -0.45f, ly = -0.62f, lz = 0.64f;
    return render(size, 1.6f, [&](float u, float v, float r, float&) {
        float nz = std::sqrt(std::max(0.0f, 1 - r * r));
        float diffuse = std::max(0.0f, u * lx + v * ly + nz * lz);
        Colour c = diffuse < 0.5f ? lerp(deep, body, diffuse / 0.5f)
                                  : lerp(body, lit, (diffuse - 0.5f) / 0.5f);
        // Light bounced up from the ground glows along the lower right rim.
        float fresnel = std::pow(1 - nz, 2.5f);
        float lowerRight = std::clamp(0.5f + 0.7f * (0.6f * u + 0.8f * v), 0.0f, 1.0f);
        c = lerp(c, bounce, 0.55f * fresnel * lowerRight);
        // A thin dark line just inside the rim keeps the ball crisp on white.
        c = lerp(c, deep, 0.6f * smoothstep(0.94f, 1.0f, r));
        // Sharp specular point and a broad soft window reflection.
        float hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        float spec = std::pow(std::max(0.0f, (u * hx + v * hy + nz * hz) / hl), 90.0f);
        float gx = (u + 0.33f) / 0.34f, gy = (v + 0.45f) / 0.2f;
        float gloss = 0.32f * (1 - smoothstep(0.55f, 1.0f, std::sqrt(gx * gx + gy * gy)));
        c = lerp(c, {1, 1, 1}, std::min(1.0f, spec * 0.95f + gloss));
        return c;
    });
}

std::vector<unsigned char> makeSphereInside(int size) {
    const Colour centre{0.80f, 0.80f, 0.81f}, edge{0.62f, 0.62f, 0.63f},
        ringTone{0.92f, 0.92f, 0.93f};
    const Colour shade{0.30f, 0.30f, 0.31f};
    float rimPx = size * 0.5f * kRimFraction;
    return render(size, 1.4f, [&](float u, float v, float r, float&) {
        Colour c = lerp(centre, edge, r * r);
        // Faint concentric rings, evenly spaced between the centre and the rim.
        float ringPos = r * 9.0f;
        float distPx = std::fabs(ringPos - std::round(ringPos)) / 9.0f * rimPx;
        float ring = std::clamp(1.2f - distPx, 0.0f, 1.0f) * (r < 0.97f ? 0.22f : 0.0f);
        c = lerp(c, ringTone, ring * (std::round(ringPos) > 0 ? 1.0f : 0.0f));
        // The disc reads as a shallow bowl: its upper-left lip casts a soft
        // shadow inward and the lower-right lip catches light.
        float lip = smoothstep(0.80f, 1.0f, r);
        float side = 0.5f * (1 - (0.6f * u + 0.8f * v) / std::max(r, 1e-3f));
        c = lerp(c, shade, lip * 0.55f * side);
        c = lerp(c, ringTone, lip * 0.35f * (1 - side));
        c = lerp(c, shade, 0.8f * smoothstep(0.975f, 1.0f, r));
        return c;
    });
}

bool writePngRgba(const std::string& path, int width, int height,
                  const std::vector<unsigned char>& rgba) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}
