#include "SampleSelector.h"

#include <algorithm>
#include <cmath>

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

    ofSetColor(255, 255, 255, lineAlpha);
    ofFill();
    ofCircle(center, inner);
    ofSetColor(0, 0, 0, lineAlpha);
    ofNoFill();
    ofCircle(center, inner);
}
