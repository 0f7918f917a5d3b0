#pragma once
// Messages for the musician (notices, the undo line, the recording time, the
// level indicator's name): one line of the interface font, sharp at the
// window's pixel density, on a translucent dark backdrop so that it reads over
// the white canvas and over a dark sphere alike. A line too long for its room
// is shortened at a word, with an ellipsis. Main thread.
#include <functional>
#include <string>

#include "ofMain.h"

class ScreenText {
public:
    static constexpr float fontSize = 16;      // px of the interface font
    static constexpr float padding = 6;        // px between the text and its backdrop's edge
    static constexpr int backdropAlpha = 170;  // 0..255, black under the text

    // px from the window's edge to a message: clear of the border band.
    static float margin();
    static float lineHeight();  // px, one backdrop's height
    // Text width in px of the interface font (0 while it is not loaded).
    static float textWidth(const std::string& text);

    // text as it fits maxWidth px under measure: whole, or cut after the last
    // word that leaves room for "…" (within a single long word, after the last
    // character that does). Never more than maxWidth, "" when not even "…" fits.
    static std::string fit(const std::string& text, float maxWidth,
                           const std::function<float(const std::string&)>& measure);

    // One line in colour c (its alpha ignored) at opacity 0..1, the backdrop's
    // top left at (x, y); shortened to keep the backdrop within maxWidth px.
    // Returns the backdrop's width, 0 when nothing was drawn.
    static float draw(const std::string& text, float x, float y, ofColor c, float opacity,
                      float maxWidth);
    // The same with the backdrop's top right at (right, y).
    static float drawRightAligned(const std::string& text, float right, float y, ofColor c,
                                  float opacity, float maxWidth);
};
