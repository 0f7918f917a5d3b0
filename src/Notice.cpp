/*
 * Keeps a short queue of timed notices plus ongoing texts, and draws them stacked upward from the
 * bottom-left margin with the newest lowest. show stamps a line with the toolkit clock and drops
 * the oldest line beyond maxLines. update removes lines that have fully faded. draw adds the
 * ongoing texts as fresh lines and narrows each line that would run into a rectangle to keep
 * clear.
 */
#include "Notice.h"

#include <algorithm>

#include "ScreenText.h"
#include "ofMain.h"

void Notice::show(const std::string& text) {
    lines.push_back(Line{text, ofGetElapsedTimeMillis()});
    if (lines.size() > maxLines) lines.erase(lines.begin());
}

float Notice::opacity(long long shownAt, long long now) {
    long long age = now - shownAt;
    if (age <= showMillis) return 1;
    // Opacity falls linearly from 1 to 0 over fadeMillis after showMillis, so halfway through the
    // fade it is 0.5.
    return ofClamp(1.0f - float(age - showMillis) / float(fadeMillis), 0, 1);
}

void Notice::update() {
    long long now = ofGetElapsedTimeMillis();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const Line& l) { return opacity(l.shownAt, now) <= 0; }),
                lines.end());
}

void Notice::draw(const std::vector<ofRectangle>& keepClear) {
    if (lines.empty() && ongoing.empty()) return;
    long long now = ofGetElapsedTimeMillis();
    std::vector<Line> shown(lines);
    // What goes on stays fully visible: its lines are as new as this frame.
    for (const std::string& text : ongoing) shown.push_back(Line{text, now});
    // The ongoing texts come last, so trimming from the front drops the oldest timed lines first.
    if (shown.size() > maxLines) shown.erase(shown.begin(), shown.end() - long(maxLines));
    const float margin = ScreenText::margin();
    const float step = ScreenText::lineHeight() + 2;
    const float h = ScreenText::lineHeight();
    float y = static_cast<float>(ofGetHeight()) - margin - step * static_cast<float>(shown.size());
    for (const Line& line : shown) {
        float right = static_cast<float>(ofGetWidth()) - margin;
        for (const ofRectangle& r : keepClear) {
            // Only a rectangle with a width that overlaps this line's vertical span narrows it, to
            // gap px left of that rectangle.
            if (r.width > 0 && r.y < y + h && y < r.y + r.height) right = std::min(right, r.x - gap);
        }
        ScreenText::draw(line.text, margin, y, ofColor{255, 200, 120, 255},
                         opacity(line.shownAt, now), right - margin);
        y += step;
    }
}
