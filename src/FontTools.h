#pragma once
// The program's one TrueType font, and text drawn centred on the current origin.
#include <string>

#include "ofMain.h"

class FontTools {
public:
    static ofTrueTypeFont font;
    static void loadFont(const std::string& name, float size);
    static void drawText(const std::string& text);
};
