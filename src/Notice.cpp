#include "Notice.h"

#include <algorithm>

#include "ofMain.h"

namespace {
constexpr float textScale = 2;  // the bitmap font is small at 1:1
constexpr float lineHeight = 13 * textScale;
constexpr float charWidth = 5.5f * textScale;
constexpr float margin = 40;
}  // namespace

void Notice::show(const std::string& text) {
    lines.push_back(Line{text, ofGetElapsedTimeMillis()});
    if (lines.size() > maxLines) lines.erase(lines.begin());
}

float Notice::opacity(long long shownAt, long long now) {
    long long age = now - shownAt;
    if (age <= showMillis) return 1;
    return ofClamp(1.0f - float(age - showMillis) / float(fadeMillis), 0, 1);
}

void Notice::update() {
    long long now = ofGetElapsedTimeMillis();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const Line& l) { return opacity(l.shownAt, now) <= 0; }),
                lines.end());
}

void Notice::draw() {
    if (lines.empty() && ongoing.empty()) return;
    long long now = ofGetElapsedTimeMillis();
    std::vector<Line> shown(lines);
    // What goes on stays fully visible: its lines are as new as this frame.
    for (const std::string& text : ongoing) shown.push_back(Line{text, now});
    if (shown.size() > maxLines) shown.erase(shown.begin(), shown.end() - long(maxLines));
    float y = float(ofGetHeight()) - margin - lineHeight * float(shown.size());
    ofFill();
    for (const Line& line : shown) {
        float a = opacity(line.shownAt, now);
        // A light box keeps the dark text readable on every zoom level's background.
        ofSetColor(255, 255, 255, int(220 * a));
        ofRect(margin - 6, y - 4, charWidth * float(line.text.size()) + 12, lineHeight);
        ofSetColor(150, 0, 0, int(255 * a));
        ofPushMatrix();
        ofTranslate(margin, y);
        ofScale(textScale, textScale);
        ofDrawBitmapString(line.text, 0, 0);
        ofPopMatrix();
        y += lineHeight;
    }
}
