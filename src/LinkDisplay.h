#pragma once
// What the window shows of a Link session: "Link  2 peers" (or "alone") and
// four squares for the beats of the session's bar, the current one lit.
// Drawn right-aligned at a given x on the bottom strip. Main thread.
#include "LinkSync.h"

class LinkDisplay {
public:
    static constexpr float square = 8;  // window px

    static void draw(const LinkSync& link, float rightX, double heardMillis);
    // Which of the bar's four beats is lit, 0..3.
    static int litBeat(const LinkSync& link, double heardMillis);
};
