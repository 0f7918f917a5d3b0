#pragma once
#include "ofEvent.h"

// Per-frame mouse-device events. Wheel events from the window are queued and
// delivered once per frame, during the update event, as one mouseScroll call
// each (wheel 0 vertical, 1 horizontal; signed whole amounts), in arrival order.
class ofxManyMouse {
public:
    ofxManyMouse();
    virtual ~ofxManyMouse();
    virtual void mouseScroll(int /*device*/, int /*wheel*/, int /*amount*/) {}

    // Called by the window for every wheel event; tests may call it too.
    static void queueScroll(int device, int wheel, int amount);
    // Drains the queue into this object's callbacks (the update event does this).
    void poll();

private:
    void onUpdate(ofEventArgs& args);
};
