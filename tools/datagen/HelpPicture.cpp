/*
 * Paints the help page into a PNG: a dark gradient, a header with a title and a start pill,
 * sixteen key hints four to a row, three cards for the middle, zoomed-in and zoomed-out levels,
 * and a bottom strip. Every coordinate is in units of the help canvas, which writeHelpPicture
 * builds at kHelpWidth x kHelpHeight with kHelpScale pixels per unit. drawPage paints all cards
 * first. Then, for each card, it draws a diagram panel that sets the canvas clip, draws the
 * diagram, and calls clearClip, so each diagram is cut to its panel and the next panel starts
 * unclipped.
 */
#include "HelpPicture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Canvas.h"
#include "SphereImages.h"
#include "TextRenderer.h"

namespace {

constexpr float kPi = 3.14159265f;

// Palette: a dark night-blue page, soft white text, one warm accent.
const Rgba kText = rgb255(226, 232, 242);
const Rgba kMuted = rgb255(150, 166, 192);
const Rgba kAccent = rgb255(255, 138, 92);
const Rgba kCard = rgb255(24, 32, 50);
const Rgba kCardLine = rgb255(48, 63, 92);
const Rgba kInk = rgb255(34, 40, 52);  // text on the light diagram canvases
const Rgba kRed = rgb255(255, 0, 0);
const Rgba kBlack = rgb255(0, 0, 0);
const Rgba kWhite = rgb255(255, 255, 255);

// This replaces the alpha rather than scaling it, so kBlack at 0.5 is half-transparent black.
Rgba withAlpha(Rgba c, float a) {
    c.a = a;
    return c;
}

// Angles are radians from +x; y grows downward, so positive angles turn clockwise on screen.
Vec2 polar(Vec2 c, float r, float angle) {
    return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

// A sphere or ball picture of the given rim radius, centred on c.
void sphereAt(Canvas& canvas, Vec2 c, float rim, bool inside) {
    const float u = canvas.unit();
    // The picture's side in pixels is chosen so that kRimFraction of it spans the rim diameter. At
    // rim 50 and unit 2 that is lround(200 / kRimFraction).
    int size = int(std::lround(rim * 2 * u / kRimFraction));
    auto rgba = inside ? makeSphereInside(size) : makeSphereOutside(size);
    // The grey pictures in a sample's colour, as the instrument draws them.
    const float tint[3] = {0.25f, 0.62f, 1.0f};
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (int k = 0; k < 3; ++k) {
            // Outside pictures are multiplied by the tint, inside ones by a colour halfway to
            // white. A grey of 200 becomes 50, 124, 200 outside and 125, 162, 200 inside. Alpha is
            // left alone.
            float v = rgba[i + k] * (inside ? 0.5f + 0.5f * tint[k] : tint[k]);
            rgba[i + k] = (unsigned char)std::lround(v);
        }
    }
    // image takes its top left in units, so half the pixel size is divided by u before it is
    // subtracted from the centre.
    canvas.image(rgba, size, size, c.x - size / (2.0f * u), c.y - size / (2.0f * u));
}

void dashedLine(Canvas& canvas, Vec2 a, Vec2 b, float width, float dash, const Rgba& col) {
    float len = std::hypot(b.x - a.x, b.y - a.y);
    // Dashes and gaps are both dash long, and the last dash is cut off at the end. A zero length
    // draws nothing, which keeps the divisions by len finite. Round caps stretch each drawn dash
    // by half the width at both ends.
    for (float s = 0; s < len; s += dash * 2) {
        float e = std::fmin(s + dash, len);
        canvas.line({a.x + (b.x - a.x) * s / len, a.y + (b.y - a.y) * s / len},
                    {a.x + (b.x - a.x) * e / len, a.y + (b.y - a.y) * e / len}, width, col);
    }
}

// The usual arrow-shaped mouse pointer with its tip at p.
void pointer(Canvas& canvas, Vec2 p, float s) {
    // The outline is in units for s = 1 with the tip at the origin; it is scaled by s and moved to
    // p.
    std::vector<Vec2> shape = {{0, 0},        {0, 17},       {4.2f, 13.2f}, {7.2f, 19.6f},
                               {9.8f, 18.4f}, {6.9f, 12.2f}, {12.2f, 12.2f}};
    for (Vec2& v : shape) v = {p.x + v.x * s, p.y + v.y * s};
    canvas.polygon(shape, kBlack);
    // Inset the white body by drawing it slightly smaller around the same tip.
    for (Vec2& v : shape)
        v = {p.x + (v.x - p.x) * 0.78f + 1.3f * s, p.y + (v.y - p.y) * 0.78f + 2.2f * s};
    canvas.polygon(shape, kWhite);
}

// The diagram canvases imitate the instrument's own background at each level.
void diagramPanel(Canvas& canvas, float x, float y, float w, float h, const Rgba& bg) {
    canvas.roundRect(x, y, w, h, 14, bg);
    // The clip stays set for everything drawn afterwards, until the caller clears it once its
    // diagram is done.
    canvas.setClip(x, y, w, h);
}

void ringSelector(Canvas& canvas, const TextRenderer& text, Vec2 c) {
    const float outer = 86, inner = 11;
    // Eight sectors of 45 degrees each. chosen = 1 paints the second, between 45 and 90 degrees,
    // below and right of the centre on screen.
    const int sectors = 8, chosen = 1;
    float step = 2 * kPi / sectors;
    canvas.disc(c, outer, withAlpha(kWhite, 0.5f));
    canvas.ringSector(c, 0, outer, chosen * step, (chosen + 1) * step, kRed);
    // Spokes and rims are drawn after the red sector so they stay on top. The white hub then
    // covers the spokes' inner caps.
    for (int i = 0; i < sectors; ++i)
        canvas.line(polar(c, inner, i * step), polar(c, outer, i * step), 1.6f, kBlack);
    canvas.circleStroke(c, outer, 1.6f, kBlack);
    canvas.disc(c, inner, kWhite);
    canvas.circleStroke(c, inner, 1.6f, kBlack);
    // The pointer tip sits in the middle of the chosen sector, at angle 1.5 x step.
    pointer(canvas, polar(c, 52, 1.5f * step), 1.6f);
    text.drawCentred(canvas, "hold, choose, release", c.x, c.y + outer + 28, 17, false, kInk);
}

// A sphere with one ball on its track, as at the middle zoom level.
void sphereWithBall(Canvas& canvas, const TextRenderer& text, Vec2 c) {
    const float rim = 50, ball = rim / 6, angle = -0.55f;
    const float reach = rim + 76;
    canvas.circleStroke(c, reach, 1.4f, withAlpha(kBlack, 60 / 255.0f));
    // end is the track's far end. The ball sits on the same angle, 30 units beyond the rim plus
    // its own radius.
    Vec2 end = polar(c, reach, angle), pos = polar(c, rim + ball + 30, angle);
    canvas.line(c, end, 1.6f, withAlpha(kBlack, 0.5f));
    canvas.line(c, pos, 3, withAlpha(kBlack, 200 / 255.0f));
    sphereAt(canvas, pos, ball * 1.23f, false);
    // The big sphere is drawn after the lines, so it covers where they start at the centre.
    sphereAt(canvas, c, rim, false);
    // The bounce: between the rim and the end of the track.
    float side = angle + kPi / 2;
    // Both arrow ends are moved 18 units sideways off the track, one just outside the rim and one
    // at the track end. Two opposed arrows make one double-headed arrow.
    Vec2 a = polar(polar(c, rim + 3, angle), 18, side), b = polar(end, 18, side);
    canvas.arrow(a, b, 2.2f, 9, kAccent);
    canvas.arrow(b, a, 2.2f, 9, kAccent);
    text.draw(canvas, "track length", c.x + 62, c.y + 22, 17, true, kInk);
    text.draw(canvas, "= rhythm", c.x + 62, c.y + 43, 17, false, kInk);
}

// The inside disc with one slider, as at the zoomed-in level.
void slider(Canvas& canvas, const TextRenderer& text, Vec2 c) {
    const float rim = 92, angle = -0.35f;
    sphereAt(canvas, c, rim, true);
    // The slider track runs from 20/300 to 285/300 of the rim, and the knob sits 62 % along it.
    // With rim 92 that is about 6.1, 87.4 and 56.5 units from the centre.
    float start = rim * 20 / 300, stop = rim * 285 / 300, knob = start + (stop - start) * 0.62f;
    Vec2 ball = polar(c, rim + 58, angle);
    canvas.line(polar(c, stop, angle), ball, 3, withAlpha(kBlack, 0.8f));
    sphereAt(canvas, ball, rim / 6 * 1.23f, false);
    canvas.circleStroke(c, knob, 1.6f, withAlpha(kWhite, 0.9f));
    Vec2 a = polar(c, start, angle), b = polar(c, stop, angle);
    canvas.line(a, b, 9, withAlpha(kWhite, 100 / 255.0f));
    Vec2 k = polar(c, knob, angle);
    float s = 7.5f, ca = std::cos(angle), sa = std::sin(angle);
    // A square of side 2 x s centred on the knob. Each corner (±s, ±s) is rotated by the track
    // angle, so its sides follow the track.
    canvas.polygon({{k.x + (-s) * ca - (-s) * sa, k.y + (-s) * sa + (-s) * ca},
                    {k.x + s * ca - (-s) * sa, k.y + s * sa + (-s) * ca},
                    {k.x + s * ca - s * sa, k.y + s * sa + s * ca},
                    {k.x + (-s) * ca - s * sa, k.y + (-s) * sa + s * ca}},
                   kWhite);
    pointer(canvas, {k.x + 3, k.y + 5}, 1.5f);
    // Pitch direction, drawn on the outer side of the track.
    float side = angle - kPi / 2;
    Vec2 lo = polar(polar(c, start, angle), 22, side), hi = polar(polar(c, stop, angle), 22, side);
    // The arrow runs from start toward stop, and the higher label is placed by its head.
    canvas.arrow(lo, hi, 2.4f, 10, kAccent);
    text.drawCentred(canvas, "higher", hi.x + 4, hi.y - 12, 16, true, kWhite);
    text.drawCentred(canvas, "lower", c.x - 14, c.y + 40, 16, false, kWhite);
}

void borderBand(Canvas& canvas, const TextRenderer& text, float x, float y, float w, float h) {
    const float band = 30;
    Rgba shade = withAlpha(kBlack, 0.16f);
    // Top and bottom strips span the full width, while the side strips cover only the height
    // between them, so no corner is shaded twice at alpha 0.16.
    canvas.roundRect(x, y, w, band, 0, shade);
    canvas.roundRect(x, y + h - band, w, band, 0, shade);
    canvas.roundRect(x, y + band, band, h - 2 * band, 0, shade);
    canvas.roundRect(x + w - band, y + band, band, h - 2 * band, 0, shade);
    canvas.roundRectStroke(x + band, y + band, w - 2 * band, h - 2 * band, 0, 1.4f, kBlack);
    // A few small spheres, whole (their balls are not drawn at this level);
    // one is carried from its old place into the band.
    Vec2 spheres[] = {{x + 90, y + 88}, {x + 192, y + 80}, {x + 134, y + 160}};
    for (Vec2 c : spheres) sphereAt(canvas, c, 22, false);
    // to lies in the middle of the bottom strip, 100 units in from the right.
    Vec2 from = {x + 250, y + 112}, to = {x + w - 100, y + h - band / 2};
    dashedLine(canvas, from, to, 3, 6, withAlpha(kBlack, 0.35f));
    // A faint ring marks the place the sphere was carried from.
    canvas.circleStroke(from, 22, 1.6f, withAlpha(kBlack, 0.35f));
    canvas.arrow({from.x + 22, from.y + 18}, {to.x - 4, to.y - 32}, 2.4f, 10, kAccent);
    sphereAt(canvas, to, 14, false);
    pointer(canvas, {to.x - 2, to.y + 2}, 1.2f);
    Vec2 cross{to.x + 36, to.y};
    // The red cross is drawn beside the sphere dropped in the band.
    canvas.line({cross.x - 9, cross.y - 9}, {cross.x + 9, cross.y + 9}, 4, kRed);
    canvas.line({cross.x - 9, cross.y + 9}, {cross.x + 9, cross.y - 9}, 4, kRed);
    text.drawCentred(canvas, "border band", x + w / 2, y + 21, 15, true, kInk);
}

// One key and what it does, on one line.
void keyItem(Canvas& canvas, const TextRenderer& text, float x, float y, const std::string& key,
             const std::string& what) {
    // draw returns the x where its text ends, so the description starts 10 units after the key,
    // however long the key is.
    float end = text.draw(canvas, key, x, y, 19, true, kText);
    text.draw(canvas, what, end + 10, y, 18, false, kMuted);
}

// One column of the page: its x and width in units, the small level label, the title and the
// bullet lines. Top and height are shared constants.
struct Card {
    float x, w;
    std::string level, title;
    std::vector<std::string> lines;
};

// Offsets are in units. The diagram starts kDiagramTop below the card's top, and the first bullet
// 42 below the diagram, at 262 + 112 + 218 + 42 = 634.
constexpr float kCardTop = 262, kCardHeight = 578, kDiagramTop = 112, kDiagramHeight = 218;

void card(Canvas& canvas, const TextRenderer& text, const Card& c) {
    canvas.roundRect(c.x, kCardTop, c.w, kCardHeight, 18, kCard);
    canvas.roundRectStroke(c.x, kCardTop, c.w, kCardHeight, 18, 1.5f, kCardLine);
    text.draw(canvas, c.level, c.x + 28, kCardTop + 44, 17, true, kAccent);
    text.draw(canvas, c.title, c.x + 28, kCardTop + 88, 34, true, kText);
    float y = kCardTop + kDiagramTop + kDiagramHeight + 42;
    for (const std::string& line : c.lines) {
        // Each bullet dot sits 7 units above its line's y. paragraph wraps at c.w - 76, 48 in from
        // the left and 28 from the right. The value it returns, plus 9, becomes the next bullet's
        // y.
        canvas.disc({c.x + 34, y - 7}, 3.5f, kAccent);
        y = text.paragraph(canvas, line, c.x + 48, y, c.w - 76, 20, 27, kText, kAccent) + 9;
    }
}

void drawPage(Canvas& canvas, const TextRenderer& text) {
    const float W = kHelpWidth, H = kHelpHeight;
    // Vertical gradient: fillAll passes units, so y / H runs from 0 at the top to about 1 at the
    // bottom.
    canvas.fillAll(
        [&](float, float y) { return mix(rgb255(18, 25, 41), rgb255(9, 12, 21), y / H); });
    // Header.
    float titleEnd = text.draw(canvas, "Orbiloom", 60, 100, 64, true, kText);
    text.draw(canvas, "a sound instrument of spheres and bouncing balls", titleEnd + 28, 100, 26,
              false, kMuted);
    std::string go = "Click anywhere to begin";
    float goW = text.measure(go, 26, true);
    // The pill is the text width plus 28 units on each side, with its right edge 60 in from the
    // page edge. A radius of 30 on its height of 60 makes its ends fully round.
    canvas.roundRect(W - 60 - goW - 56, 56, goW + 56, 60, 30, kAccent);
    text.draw(canvas, go, W - 60 - goW - 28, 96, 26, true, rgb255(24, 18, 20));
    canvas.line({60, 140}, {W - 60, 140}, 1.2f, kCardLine);

    // The keys and moves that work at every level, four to a row.
    const char* keys[][2] = {
        {"Scroll wheel", "zoom at the pointer"},
        {"Right-drag", "pan the view"},
        {"H", "home: every sphere in view"},
        {"Right-click a sphere", "swap its sample"},
        {"Ctrl+Z", "undo"},
        {"Ctrl+Shift+Z or Ctrl+Y", "redo"},
        {"R", "start or stop recording"},
        {"Any key", "saves the scene"},
        {"F11", "fullscreen, Esc leaves it"},
        {"F1 or ?", "this help, at any time"},
        {"Drop sound files", "new samples"},
        {"Ctrl+Q", "save and quit"},
        {"+ and \xE2\x88\x92", "tempo, Ctrl: by 0.1 BPM"},
        {"T", "tap the tempo"},
        {"G", "grid: new balls on sixteenths"},
        {"L", "Ableton Link on or off"},
    };
    // Sixteen entries fill four rows, with columns 372 apart and rows 25 apart from y 164.
    const int count = int(sizeof keys / sizeof keys[0]);
    for (int i = 0; i < count; ++i) {
        keyItem(canvas, text, 60 + 372 * float(i % 4), 164 + 25 * float(i / 4), keys[i][0],
                keys[i][1]);
    }

    // The three cards fill the width between 60-unit margins with two 35-unit gaps. The first is
    // 540 wide and the other two split the rest, (W - 730) / 2 each.
    const float gap = 35, wide = 540, narrow = (W - 120 - 2 * gap - wide) / 2;
    Card build{60,
               wide,
               "MIDDLE ZOOM",
               "Build",
               {"*Click and hold* empty canvas: the ring selector opens.",
                "*Move* onto a sector to hear its sound, *release* to create a sphere.",
                "*Drag out* of a sphere's rim to add a bouncing ball: the track length sets the "
                "rhythm.",
                "*Drop a ball* inside its sphere to remove it."}};
    Card tune{60 + wide + gap,
              narrow,
              "ZOOMED IN",
              "Tune",
              {"*Scroll in* until the spheres open to reach their sliders.",
               "*Drag a slider knob* to set the pitch of its ball.",
               "Toward the rim plays faster and higher."}};
    Card arrange{60 + wide + narrow + 2 * gap,
                 narrow,
                 "ZOOMED OUT",
                 "Arrange",
                 {"*Scroll out* to take whole spheres.",
                  "*Drag a sphere* to move it; its balls, not shown here, go along.",
                  "*Drop it on the border band* at the window's edge to delete it.",
                  "Spheres near the middle of the window play loudest."}};
    // Cards are painted before the diagrams so each panel lies over its card.
    for (const Card* c : {&build, &tune, &arrange}) card(canvas, text, *c);

    float dy = kCardTop + kDiagramTop;
    // Each panel is inset 20 units from both sides of its card, with a background chosen per
    // level.
    diagramPanel(canvas, build.x + 20, dy, build.w - 40, kDiagramHeight, rgb255(250, 250, 250));
    ringSelector(canvas, text, {build.x + 130, dy + 98});
    sphereWithBall(canvas, text, {build.x + 318, dy + 148});
    // The clear must come before the next diagramPanel, whose rounded rectangle goes through blend
    // and would otherwise be cut by the old clip.
    canvas.clearClip();
    diagramPanel(canvas, tune.x + 20, dy, tune.w - 40, kDiagramHeight, rgb255(80, 80, 80));
    slider(canvas, text, {tune.x + 140, dy + 122});
    canvas.clearClip();
    diagramPanel(canvas, arrange.x + 20, dy, arrange.w - 40, kDiagramHeight, rgb255(255, 255, 255));
    borderBand(canvas, text, arrange.x + 20, dy, arrange.w - 40, kDiagramHeight);
    canvas.clearClip();

    // The lowest 50 px stay on screen (as 40 px) after the help slides away.
    canvas.roundRect(0, H - 50, W, 50, 0, rgb255(30, 40, 62));
    // A thin rule along the top edge of the strip.
    canvas.line({0, H - 50}, {W, H - 50}, 1.2f, kCardLine);
    text.drawCentred(canvas,
                     "hold on empty canvas: new sphere   \xC2\xB7   drag from a sphere: ball   "
                     "\xC2\xB7   right-drag: pan   \xC2\xB7   scroll: zoom   \xC2\xB7   F1: help",
                     W / 2, H - 17, 22, false, kText);
}

}  // namespace

bool writeHelpPicture(const std::string& path, const std::string& fontDir) {
    // Both faces are loaded from fontDir. If ok() reports failure, nothing is drawn or written.
    TextRenderer text(fontDir + "/DejaVuSans.ttf", fontDir + "/DejaVuSans-Bold.ttf");
    if (!text.ok()) return false;
    // The canvas is built in units, so the PNG is kHelpWidth x kHelpHeight times kHelpScale
    // pixels, each side rounded.
    Canvas canvas(kHelpWidth, kHelpHeight, kHelpScale);
    drawPage(canvas, text);
    // A failed save is reported on stderr with the path, and the function returns false.
    if (!canvas.savePng(path)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
