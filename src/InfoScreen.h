#pragma once
// The help picture shown at start over a dark veil. While open it takes every
// touch, drag and release; the first release slides it up to a 40 px strip,
// which fades out 6 s later.
#include "ofMain.h"

class InfoScreen {
public:
    float width = 0;            // window px, drawn width of the picture
    float height = 0;           // window px, drawn height (window height at setup)
    float closedY = 0;          // window px, lower edge when closed
    float openThreshold = 0;    // fraction of height deciding open/closed after a drag
    float y = 0;                // window px, current lower edge (eased)
    float targetY = 0;          // window px
    float easing = 0;           // per frame
    ofImage image;
    float alpha = 0;            // 0..255, current
    float targetAlpha = 0;      // 0..255
    bool isOpen = false;
    bool isDragging = false;
    int closeTime = 0;          // ms of the closing release; 0 = not closed yet
    int fadeDelay = 0;          // ms from the closing release to the fade
    bool centerImage = true;

    void setup();
    bool onTouch(ofVec2f p);
    bool onDrag(ofVec2f p);
    bool onRelease(ofVec2f p);
    void update();
    void draw();
};
