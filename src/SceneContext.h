#pragma once
// What a sphere and its balls know of the scene they are in, handed down by
// the scene's owner at their making: the measures, the view with the zoom
// level and its blend weights, and the pictures. The spheres read it; only
// the owner changes it. Main thread only.
#include "SceneGeometry.h"
#include "SpherePictures.h"
#include "TangibleView.h"
#include "ofMain.h"

class SceneContext {
public:
    SceneGeometry geometry;
    TangibleView view;  // world to window
    int zoomLevel = 0;  // 0 zoomed in, 1 middle, 2 zoomed out
    float level0Percent = 0, level1Percent = 0, level2Percent = 0;  // blend weights 0..1
    SpherePictures pictures;

    // A world point shown within the border band of the window or beyond it.
    bool isPointOutside(ofVec2f world) const;
    // A world square (lower and upper corner) shown wholly outside the window.
    bool isSquareOutside(ofVec2f low, ofVec2f high) const;
};
