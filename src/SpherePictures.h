#pragma once
// The pictures spheres and balls are drawn with: the sphere's outside and
// inside, each a disc with a soft rim, and the thick line of strings and
// slider tracks. A picture that did not load draws nothing. Main thread only.
#include "ofMain.h"

class SpherePictures {
public:
    ofTexture outside;  // RGBA; the closed sphere and every ball
    ofTexture inside;   // RGBA; the open sphere, zoomed in

    // The picture in the square of half side r around c, in the current colour.
    void drawInside(ofVec2f c, float r) const;
    void drawOutside(ofVec2f c, float r) const;
    // A rectangle of the given width from one point to the other, filled or
    // outlined as the fill mode says.
    static void drawLine(ofVec2f from, ofVec2f to, float width);
};
