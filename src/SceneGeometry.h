#pragma once
// The scene's fixed measures (world units unless noted), as the scene's owner
// hands them to its spheres and balls, and the one geometry rule they share.
// The values are the ones the scene has always run with.
#include "Tempo.h"
#include "ofMain.h"

struct SceneGeometry {
    float sphereRadius = 300;
    float ballRadius = 50;
    float sliderStartBorder = 20;          // centre to the slider track's inner end
    float sliderEndBorder = 15;            // rim to the slider track's outer end
    float sliderSize = 15;                 // slider track's width and knob's side
    float grabDistanceMultiply = 2.5f;     // reach of a touch, in ball radii
    float ballStep = Tempo::stepUnits;     // track lengths snap to multiples of this
    float sliderRes = 36;                  // slider steps from 0 to 1
    float bounceSpeed = Tempo::freeSpeed;  // units per musical ms
    float screenBorder = 30;               // window px: the band a sphere is dropped on to go

    // The sphere pictures leave room for the rim's soft edge around their disc,
    // whose radius is 1/1.23 of the picture's half side: a disc of radius r is
    // drawn in a square of half side pictureScale x r.
    static constexpr float pictureScale = 1.23f;
    // Positions in a scene file beyond this many world units (or not finite)
    // would overflow the geometry; such spheres and elements are skipped.
    static constexpr double maxWorldCoordinate = 1e7;

    // The point of segment a-b nearest to p; a point between the ends comes
    // rounded to whole numbers.
    static ofVec2f closestPoint(ofVec2f a, ofVec2f b, ofVec2f p);
};
