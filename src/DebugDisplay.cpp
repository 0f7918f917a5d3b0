/*
 * Draws the status, title, message and notice lines down from the top left. The notice is shown
 * only until its end time passes.
 */
#include "DebugDisplay.h"

#include "ScreenText.h"

std::string DebugDisplay::title;
std::vector<std::string> DebugDisplay::messages;
std::string DebugDisplay::notice;
long long DebugDisplay::noticeEnd = 0;
std::string DebugDisplay::status;

// Top left, clear of the border band: the status line, the title, the
// messages, then the notice, each on its own backdrop.
void DebugDisplay::draw() {
    const float margin = ScreenText::margin();
    const float room = static_cast<float>(ofGetWidth()) - 2 * margin;
    // Each line moves the next one down by the line height plus two units.
    const float step = ScreenText::lineHeight() + 2;
    float y = margin;
    auto line = [&](const std::string& text, ofColor colour) {
        // Empty texts take no room, so the lines below move up.
        if (text.empty()) return;
        ScreenText::draw(text, margin, y, colour, 1, room);
        y += step;
    };
    line(status, ofColor{160, 200, 255, 255});
    line(title, ofColor{140, 230, 140, 255});
    for (const std::string& m : messages) line(m, ofColor{160, 200, 255, 255});
    line(currentNotice(), ofColor{255, 255, 255, 255});
}

void DebugDisplay::notify(const std::string& text, int ms) {
    notice = text;
    // Measured on the toolkit clock in milliseconds.
    noticeEnd = ofGetElapsedTimeMillis() + ms;
}

std::string DebugDisplay::currentNotice() {
    return ofGetElapsedTimeMillis() < noticeEnd ? notice : std::string();
}
