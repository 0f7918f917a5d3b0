#include "SampleSelector.h"

#include <algorithm>
#include <cmath>

#include "FontTools.h"
#include "SampleLook.h"

int SampleSelector::sectorAt(ofVec2f p) const {
    float d = center.distance(p);
    // Both radii themselves still belong to the ring.
    if (d < innerRadius || d > outerRadius) return -1;
    // Window y grows downward, so the angle grows clockwise on the screen. In
    // float a tiny negative angle plus 360 rounds to exactly 360, one sector
    // past the last; double keeps it below, and a full turn folds to 0.
    double theta =
        std::atan2(static_cast<double>(p.y) - center.y, static_cast<double>(p.x) - center.x) *
        (180.0 / M_PI);
    if (theta < 0) theta += 360;
    if (theta >= 360) theta = 0;
    int index = static_cast<int>(theta / 360.0 * numSamples);
    return numSamples > 0 ? std::min(index, numSamples - 1) : index;
}

void SampleSelector::update(ofVec2f pointer, float openProgress) {
    position = pointer;
    progress = openProgress;

    if (progress != 1) {
        // Still growing: nothing is picked, and straying from the touch point
        // hands the gesture over to panning.
        selectedIndex = -1;
        if (center.distance(position) > innerRadius) isOpen = false;
        lastSelectedIndex = -1;
        return;
    }

    selectedIndex = sectorAt(position);
    if (selectedIndex != lastSelectedIndex && selectedIndex != -1 && isOpen) {
        SampleSelectorEventArgs args;
        args.sample = selectedIndex;
        ofNotifyEvent(samplePreview, args);
    }
    lastSelectedIndex = selectedIndex;
}

void SampleSelector::drawWedge(int index, float step, float radius) const {
    const int arcVertices = 64;
    // The shape is as many copies of the centre as arc points, then the arc.
    // Filled, it fans out from its first vertex, so the triangles among the
    // centre copies are empty and draw nothing: only the last copy shapes the
    // wedge. The copies are kept so that the shape stays the same polygon.
    const int centreVertices = arcVertices;
    float a1 = static_cast<float>(index + 1) * step;
    float h = step / static_cast<float>(arcVertices - 1);
    ofBeginShape();
    for (int k = 0; k < centreVertices; ++k) ofVertex(center);
    for (int k = 0; k < arcVertices; ++k) {
        float a = a1 - static_cast<float>(k) * h;
        ofVertex(center + ofVec2f(std::cos(a), std::sin(a)) * radius);
    }
    ofEndShape(true);
}

// Each sector's sample name in its colour, across the middle of the sector,
// upright and shortened to the sector's width there; a band of the colour
// along the sector's outer edge.
void SampleSelector::drawNames(int alpha) const {
    if (numSamples <= 0) return;
    const ofTrueTypeFont& font = FontTools::uiFont;
    const float step = static_cast<float>(2.0 * M_PI / numSamples);
    const float middle = 0.6f * outerRadius + 0.4f * innerRadius;
    const float room = std::min(outerRadius, 2 * middle * std::sin(std::min(0.5f * step, 1.5f)));
    const float band = 6;
    for (int i = 0; i < numSamples; ++i) {
        const ofColor c = SampleLook::colour(i);
        ofSetColor(c.r, c.g, c.b, alpha);
        ofFill();
        // The band as one small quad per arc segment: each is convex.
        const int arc = std::max(2, 64 / numSamples + 2);
        for (int k = 0; k < arc; ++k) {
            const float a0 = step * (static_cast<float>(i) + static_cast<float>(k) / arc);
            const float a1 = step * (static_cast<float>(i) + static_cast<float>(k + 1) / arc);
            const ofVec2f d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
            ofBeginShape();
            ofVertex(center + d0 * outerRadius);
            ofVertex(center + d1 * outerRadius);
            ofVertex(center + d1 * (outerRadius - band));
            ofVertex(center + d0 * (outerRadius - band));
            ofEndShape(true);
        }
        const std::string name = SampleLook::shortened(SampleLook::name(i), room - 6, font);
        if (name.empty()) continue;
        const float a = step * (static_cast<float>(i) + 0.5f);
        const ofVec2f at = center + ofVec2f(std::cos(a), std::sin(a)) * middle;
        const float w = font.stringWidth(name);
        const float h = font.stringHeight("H");
        // A light plate keeps the name readable on the red of the chosen sector.
        ofSetColor(255, 255, 255, alpha * 3 / 4);
        ofRect(at.x - 0.5f * w - 3, at.y - 0.5f * h - 4, w + 6, h + 8);
        ofSetColor(c.r, c.g, c.b, alpha);
        font.drawString(name, at.x - 0.5f * w, at.y + 0.5f * h);
    }
}

void SampleSelector::draw() {
    float t = progress;
    if (t < 0.2f || !isOpen) return;
    ofSetCircleResolution(64);

    int faceAlpha = static_cast<int>(t * 128);
    int lineAlpha = static_cast<int>(t * 255);
    float outer = outerRadius * t;
    float inner = innerRadius * t;

    ofSetColor(255, 255, 255, faceAlpha);
    ofFill();
    ofCircle(center, outer);
    ofSetColor(0, 0, 0, lineAlpha);
    ofNoFill();
    ofCircle(center, outer);

    if (numSamples > 0) {
        float step = static_cast<float>(2.0 * M_PI / numSamples);
        for (int i = 0; i < numSamples; ++i) {
            if (i == selectedIndex) {
                ofSetColor(255, 0, 0, lineAlpha);
                ofFill();
                drawWedge(i, step, outer);
            }
            float a = static_cast<float>(i) * step;
            ofVec2f dir(std::cos(a), std::sin(a));
            ofSetColor(0, 0, 0, lineAlpha);
            ofLine(center + dir * inner, center + dir * outer);
        }
    }

    if (t == 1) drawNames(lineAlpha);

    ofSetColor(255, 255, 255, lineAlpha);
    ofFill();
    ofCircle(center, inner);
    ofSetColor(0, 0, 0, lineAlpha);
    ofNoFill();
    ofCircle(center, inner);
}
