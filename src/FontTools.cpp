#include "FontTools.h"

#include "ScreenText.h"

ofTrueTypeFont FontTools::font;
ofTrueTypeFont FontTools::uiFont;

void FontTools::loadFont(const std::string& name, float size) {
    font.loadFont(name, static_cast<int>(size), true, false, false, 0.3f, 0);
    uiFont.loadFont(name, static_cast<int>(ScreenText::fontSize), true, true, false, 0.3f, 0);
}

void FontTools::drawText(const std::string& text) {
    const float w = font.stringWidth(text);
    const float h = font.stringHeight(text);
    // Baseline half the ink height below the origin centres text without
    // descenders vertically.
    font.drawString(text, -0.5f * w, 0.5f * h);
}
