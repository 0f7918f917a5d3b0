#pragma once
// How a sample shows itself to the musician: its name (the file name without
// its extension) and its colour, stable for a bank index. Hues lie a golden
// angle apart, so neighbouring indices differ most; saturation and lightness
// keep every colour readable on the white canvas and on the dark zoomed-in
// background alike. Main thread.
#include <string>

#include "ofMain.h"

class SampleLook {
public:
    // "kick" for sfx/kick.wav; "" when the bank has nothing at id.
    static std::string name(int id);
    static ofColor colour(int id);  // opaque
    // The colour at full brightness, for the grey sphere and ball pictures
    // to be drawn in: their shading then shows in the sample's hue.
    static ofColor tint(int id);
    // text shortened to fit maxWidth px in font, with "…" (see ScreenText::fit).
    static std::string shortened(const std::string& text, float maxWidth,
                                 const ofTrueTypeFont& font);
};
