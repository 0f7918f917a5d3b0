#pragma once
// A start time and a length in whole milliseconds of the toolkit clock; drives
// the selector's opening, the grow-in of spheres and the flash after an impact.
#include "ofMain.h"

class Timer {
public:
    // 64-bit: an int clock value wraps after 24.8 days of running.
    long long startTime = 0;  // clock value at the last start, ms
    int duration = 0;         // ms; 0 means idle

    void start(int length) {
        startTime = ofGetElapsedTimeMillis();
        duration = length;
    }
    // 0 while idle, else the elapsed fraction clamped to [0, 1].
    float getProgress() const {
        if (duration == 0) return 0;
        long long elapsed = ofGetElapsedTimeMillis() - startTime;
        return ofClamp(static_cast<float>(elapsed) / static_cast<float>(duration), 0, 1);
    }
};
