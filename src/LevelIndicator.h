#pragma once
// A small, quiet mark in the bottom right corner: three dots for the zoom
// levels, largest for zoomed in, the one the view is at filled and named
// beside them. Shown in full while the zoom moves, then faded to a faint trace.
// Main thread.
#include <string>

#include "ofMain.h"

class LevelIndicator {
public:
    static constexpr long long showMillis = 2000;  // in full after the last change
    static constexpr long long fadeMillis = 1000;  // then fading
    static constexpr float restingOpacity = 0.3f;  // 0..1 once faded

    int level = 1;            // 0 zoomed in, 1 middle, 2 zoomed out
    float scale = 0;          // the view's target scale last seen
    long long changedAt = 0;  // ms of the toolkit clock

    // Notes the view's level and target scale at now; a change shows it in full.
    void update(int zoomLevel, float targetScale, long long now);
    float opacity(long long now) const;  // restingOpacity..1
    void draw(long long now) const;

    static std::string name(int level);  // "zoomed in", "middle", "zoomed out"
    // The dots' box, window px: right and bottom at the margins; what shows
    // beside the indicator lines up with its left edge.
    static ofRectangle dotsBox();
    // The left edge, window px, of the widest name's backdrop: what sits
    // beside the indicator keeps its place whatever level is named.
    static float left();
    // Centre of level's dot in the box.
    static ofVec2f dotCentre(int level);
};
