#pragma once
#include "ofEvent.h"

// Per-frame mouse-device events. Wheel events from the window are queued and
// delivered once per frame, during the update event, as one mouseScroll call
// each (wheel 0 vertical, 1 horizontal), in arrival order. The amount is signed,
// in notches: 1 for a click of a plain wheel, fractions from high-resolution
// wheels and touchpads.
class ofxManyMouse {
public:
    ofxManyMouse();
    virtual ~ofxManyMouse();
    virtual void mouseScroll(int /*device*/, int /*wheel*/, float /*amount*/) {}

    // Called by the window for every wheel event; tests may call it too.
    static void queueScroll(int device, int wheel, float amount);
    // Drains the queue into this object's callbacks (the update event does this).
    void poll();

private:
    void onUpdate(ofEventArgs& args);
};
