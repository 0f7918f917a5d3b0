#pragma once
// A start time and a length in whole milliseconds of the toolkit clock; drives
// the selector's opening, the grow-in of spheres and the flash after an impact.
#include "ofMain.h"

class Timer {
public:
    int startTime = 0;  // clock value at the last start, ms
    int duration = 0;   // ms; 0 means idle

    void start(int length) {
        startTime = static_cast<int>(ofGetElapsedTimeMillis());
        duration = length;
    }
    // 0 while idle, else the elapsed fraction clamped to [0, 1].
    float getProgress() const {
        if (duration == 0) return 0;
        int now = static_cast<int>(ofGetElapsedTimeMillis());
        return ofClamp(static_cast<float>(now - startTime) / static_cast<float>(duration), 0, 1);
    }
};
