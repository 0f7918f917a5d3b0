#pragma once
// Receiver of the gestures that the gesture detector makes from touch input.
// Positions are window pixels; every callback does nothing by default.
#include "ofMain.h"

class GestureListener {
public:
    virtual void onTouch(ofVec2f position) { (void)position; }
    virtual void onDrag(ofVec2f position) { (void)position; }
    virtual void onRelease(ofVec2f position) { (void)position; }
    virtual void onPan(ofVec2f delta) { (void)delta; }
    virtual void onZoom(ofVec2f position, float factor) {
        (void)position;
        (void)factor;
    }
    virtual void onUndoDrag() {}

protected:
    ~GestureListener() = default;
};
