#pragma once
// What the window shows of a Link session, in the row of the level indicator
// and left of what already sits there (the tempo): "Link  2 peers" (or
// "alone") in the interface font, then four squares for the beats of the
// session's bar, the current one lit. Nothing while Link is off. Main thread.
#include <string>

#include "LinkSync.h"
#include "ofMain.h"

class LinkDisplay {
public:
    static constexpr float gap = 4;  // px between the display and what is right of it

    // Ends gap px left of rightX in the row whose top is y; returns the
    // display's left edge, window px (rightX when nothing is drawn).
    static float draw(const LinkSync& link, float rightX, float y, double heardMillis);
    // The same for a status line ("" draws nothing) and a lit beat 0..3.
    static float draw(const std::string& status, int litBeat, float rightX, float y);
    // Which of the bar's four beats is lit, 0..3.
    static int litBeat(const LinkSync& link, double heardMillis);
    // The squares' box, window px, for a display ending at rightX in row y.
    static ofRectangle beatsBox(float rightX, float y);
};
