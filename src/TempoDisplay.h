#pragma once
// The tempo in the bottom right corner, beside the level indicator: its BPM
// (the balls' own 83.56 while none is set), "grid" while new balls snap to the
// sixteenth notes, and a light that flashes on every quarter note. Main thread.
#include <string>

#include "Tempo.h"
#include "ofMain.h"

class TempoDisplay {
public:
    static constexpr double flashMillis = 120;  // the beat light's flash, ms of the tempo's clock
    static constexpr float gap = 4;             // px between the display and the level indicator

    // At clockMillis, ms of the tempo's clock.
    static void draw(const Tempo& tempo, double clockMillis);
    // "120.00 BPM  grid", "83.56 BPM": one format for every tempo.
    static std::string text(const Tempo& tempo);
    // 1 on a quarter note, fading to 0 over flashMillis.
    static float beatLight(const Tempo& tempo, double clockMillis);
    // The beat light's box, window px: left of the text, in the indicator's row.
    static ofRectangle lightBox(const Tempo& tempo);
    // The display's left edge, window px: what sits beside it ends there.
    static float left(const Tempo& tempo) { return lightBox(tempo).x; }
};
