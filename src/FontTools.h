#pragma once
// The program's TrueType face at two sizes: the canvas font, scaled with the
// view (step labels, sample names), and the interface font for messages at
// their own size; and text drawn centred on the current origin.
#include <string>

#include "ofMain.h"

class FontTools {
public:
    static ofTrueTypeFont font;    // the canvas font, size as loaded
    static ofTrueTypeFont uiFont;  // the interface font, ScreenText::fontSize
    // Loads both from one file; size is the canvas font's.
    static void loadFont(const std::string& name, float size);
    static void drawText(const std::string& text);
};
