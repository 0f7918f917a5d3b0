#pragma once
// Lasting marks in the bottom right corner, one row above the level
// indicator, for states the musician must not forget: playing without a sound
// device, and a scene that the last save could not write (red, until a save
// succeeds). Main thread.
#include "ofMain.h"

class StatusMarks {
public:
    bool silent = false;    // no sound device: the instrument plays silently
    bool notSaved = false;  // the last scene save failed

    // Returns the marks' left edge, window px (the right margin when none shows).
    float draw() const;
    // The row's top, window px: a line and a gap above the level indicator.
    static float rowTop();
};
