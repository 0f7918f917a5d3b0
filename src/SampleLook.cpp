#include "SampleLook.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "Sampler.h"
#include "ScreenText.h"

namespace {

// HSL to RGB, each 0..1.
ofColor fromHsl(double h, double s, double l) {
    auto channel = [&](double n) {
        const double k = std::fmod(n + h * 12, 12);
        const double a = s * std::min(l, 1 - l);
        const double v = l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
        return static_cast<int>(std::lround(v * 255));
    };
    return ofColor{channel(0), channel(8), channel(4), 255};
}

// Relative luminance of an sRGB colour, 0..1.
double luminance(const ofColor& c) {
    auto linear = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

ofColor makeColour(int id) {
    // The golden ratio's fraction spreads any run of indices evenly round the wheel.
    const double goldenFraction = 0.6180339887498949;
    double hue = std::fmod(0.02 + goldenFraction * static_cast<double>(id), 1.0);
    if (hue < 0) hue += 1;
    // Every hue at the same luminance: about 4:1 against white and 2:1 against
    // the zoomed-in grey, so that no colour (a pale yellow, say) fades out.
    const double targetLuminance = 0.2;
    double low = 0.1, high = 0.7;
    for (int i = 0; i < 20; ++i) {
        const double mid = 0.5 * (low + high);
        (luminance(fromHsl(hue, 0.85, mid)) < targetLuminance ? low : high) = mid;
    }
    return fromHsl(hue, 0.85, 0.5 * (low + high));
}

}  // namespace

std::string SampleLook::name(int id) {
    const std::string path = Sampler::getPath(id);
    if (path.empty()) return "";
    return std::filesystem::path(path).stem().string();
}

ofColor SampleLook::colour(int id) {
    // Kept: the balls of every sphere ask for their tint each frame.
    static std::vector<ofColor> known;
    if (id >= 0 && static_cast<std::size_t>(id) < known.size()) return known[id];
    const ofColor c = makeColour(id);
    if (id >= 0 && id < 4096) {
        while (known.size() <= static_cast<std::size_t>(id)) {
            known.push_back(makeColour(static_cast<int>(known.size())));
        }
    }
    return c;
}

ofColor SampleLook::tint(int id) {
    const ofColor c = colour(id);
    const int top = std::max({c.r, c.g, c.b, 1});
    return ofColor{c.r * 255 / top, c.g * 255 / top, c.b * 255 / top, 255};
}

std::string SampleLook::shortened(const std::string& text, float maxWidth,
                                  const ofTrueTypeFont& font) {
    return ScreenText::fit(text, maxWidth,
                           [&](const std::string& t) { return font.stringWidth(t); });
}
