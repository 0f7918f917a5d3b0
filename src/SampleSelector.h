#pragma once
// Ring-shaped pie menu for the sample of a new sphere, in window pixels. It
// grows for 500 ms, then one sector per sample lies clockwise from 3 o'clock
// between the inner and outer radius; entering a sector fires samplePreview.
// Open, each sector shows its sample's name in the sample's colour.
#include "ofMain.h"

class SampleSelectorEventArgs {
public:
    int sample = 0;    // sample identifier = sector index
    ofVec2f position;  // window px: the ring's centre for sampleSelected, (0,0) for previews
};

class SampleSelector {
public:
    ofEvent<SampleSelectorEventArgs> sampleSelected;  // fired by the scene on release
    ofEvent<SampleSelectorEventArgs> samplePreview;   // fired by update on sector entry
    bool isOpen = false;
    float outerRadius = 150;  // px
    float innerRadius = 15;   // px; also how far the pointer may stray while opening
    ofVec2f center;           // window px
    ofVec2f position;         // window px, pointer at the last update
    int selectedIndex = -1;
    int lastSelectedIndex = -1;
    int numSamples = 0;
    float progress = 0;  // 0..1

    void update(ofVec2f pointer, float openProgress);
    void draw();
    // Sector under p with the full radii, or -1 outside the ring.
    int sectorAt(ofVec2f p) const;

private:
    void drawWedge(int index, float step, float radius) const;
    void drawNames(int alpha) const;
};
