#pragma once
// Turns touch-down, move and up events (id, window position) into gestures:
// one finger gives touch, then drag once it moved more than `threshold` px,
// then release; a second finger takes the drag back (undo-drag) and turns the
// fingers' midpoint movement into pan and their distance change into zoom.
#include "GestureListener.h"
#include "ofMain.h"

class GestureDetector {
public:
    GestureListener* listener = nullptr;  // not owned
    ofVec3f* touch1 = nullptr;            // owned; (x, y, id)
    ofVec3f* touch2 = nullptr;            // owned; never set while touch1 is null
    ofVec2f center;                       // midpoint at the latest two-finger event
    ofVec2f previousCenter;               // midpoint at the previous one; pan reference
    float previousDistance = 0;           // px, finger distance the zoom ratio compares with
    float threshold = 0;                  // px
    ofVec2f touchStart;                   // where the first touch went down
    bool dragging = false;                // latched once the one-finger drag has started

    GestureDetector() = default;
    ~GestureDetector();
    GestureDetector(const GestureDetector&) = delete;
    GestureDetector& operator=(const GestureDetector&) = delete;

    void setup(GestureListener* listener);
    void onTouch(int id, float x, float y);
    void onDrag(int id, float x, float y);
    void onRelease(int id, float x, float y);
};
