#pragma once
// The view of the endless canvas: window = translation + world * scale. Two
// anchors in window pixels steer it (where world (0,0) and (1,0) should show);
// the shown translation and scale ease toward the anchors' targets each frame,
// and the bounds rectangle (world units) is kept covering the window.
#include "ofMain.h"

class TangibleView {
public:
    ofVec2f center;             // window px: target position of the world origin
    ofVec2f left;               // window px: target position of world (1, 0)
    ofVec2f translation;        // window px, current (eased)
    ofVec2f targetTranslation;  // window px, equals center after calcTranstormation
    float scale = 0;            // px per world unit, current (eased)
    float targetScale = 0;      // |left - center| after calcTranstormation
    float minScale = 0;         // zoom-out limit for accepting a zoom step
    float maxScale = 0;         // zoom-in limit for accepting a zoom step
    float easing = 0;           // fraction of the remaining difference per frame
    ofRectangle bounds;         // world units; must keep covering the window
    bool useBounds = false;

    void calcTranstormation();  // targets from the anchors, then the bounds rule
    void update();              // one easing step
    ofVec2f screenToWorld(ofVec2f p) const;
    ofVec2f worldToScreen(ofVec2f w) const;
};
