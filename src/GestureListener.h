#pragma once
// Receiver of the gestures that the gesture detector makes from touch input.
// Positions are window pixels; every callback does nothing by default.
#include "ofMain.h"

class GestureListener {
public:
    virtual void onTouch(ofVec2f /*position*/) {}
    virtual void onDrag(ofVec2f /*position*/) {}
    virtual void onRelease(ofVec2f /*position*/) {}
    virtual void onPan(ofVec2f /*delta*/) {}
    virtual void onZoom(ofVec2f /*position*/, float /*factor*/) {}
    virtual void onUndoDrag() {}

protected:
    ~GestureListener() = default;
};
