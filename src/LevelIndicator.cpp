/*
 * Draws the zoom-level mark from the level and target scale passed to update each frame. draw
 * fades it by the time since the last change. The dots' box sits against the window's bottom-right
 * margins, the dots go inside it, and the level's name is right-aligned just left of the box.
 */
#include "LevelIndicator.h"

#include <algorithm>

#include "ScreenText.h"

void LevelIndicator::update(int zoomLevel, float targetScale, long long now) {
    // A change in either value restarts the full-opacity period. Passing the same pair every frame
    // leaves changedAt alone, so the fade goes on.
    if (zoomLevel != level || targetScale != scale) changedAt = now;
    level = zoomLevel;
    scale = targetScale;
}

float LevelIndicator::opacity(long long now) const {
    const long long age = now - changedAt;
    if (age <= showMillis) return 1;
    // Example: at an age of 2500 ms, faded is 0.5 and opacity is 1 - 0.5 * 0.7 = 0.65. From 3000
    // ms on it rests at 0.3.
    const float faded = ofClamp(float(age - showMillis) / float(fadeMillis), 0, 1);
    return 1 - faded * (1 - restingOpacity);
}

std::string LevelIndicator::name(int level) {
    switch (level) {
        case 0:
            return "zoomed in";
        case 2:
            return "zoomed out";
        default:
            return "middle";
    }
}

ofRectangle LevelIndicator::dotsBox() {
    const float h = ScreenText::lineHeight();
    const float margin = ScreenText::margin();
    // The dot centres sit at 0.5 h, 1.25 h and 2 h from the left, which leaves 0.5 h to the right
    // edge of a 2.5 h box.
    const float w = 2.5f * h;
    return ofRectangle(static_cast<float>(ofGetWidth()) - margin - w,
                       static_cast<float>(ofGetHeight()) - margin - h, w, h);
}

float LevelIndicator::left() {
    float widest = 0;
    for (int level = 0; level < 3; ++level) {
        widest = std::max(widest, ScreenText::textWidth(name(level)));
    }
    return dotsBox().x - widest - 2 * ScreenText::padding;
}

ofVec2f LevelIndicator::dotCentre(int level) {
    const ofRectangle box = dotsBox();
    const float h = box.height;
    return ofVec2f(box.x + h * (0.5f + 0.75f * static_cast<float>(level)), box.y + 0.5f * h);
}

void LevelIndicator::draw(long long now) const {
    const float a = opacity(now);
    const ofRectangle box = dotsBox();
    const float h = box.height;
    ofFill();
    // The backdrop alpha is scaled by the same opacity, so backdrop, name and dots fade together.
    ofSetColor(0, 0, 0, static_cast<int>(ScreenText::backdropAlpha * a));
    ofRect(box);
    // The name ends at the box's left edge, and its room is what lies between the left margin and
    // there.
    ScreenText::drawRightAligned(name(level), box.x, box.y, ofColor{255, 255, 255, 255}, a,
                                 box.x - ScreenText::margin());
    // Closer views have larger dots.
    const float radii[3] = {0.3f * h, 0.22f * h, 0.14f * h};
    for (int i = 0; i < 3; ++i) {
        const ofVec2f c = dotCentre(i);
        if (i == level) {
            ofFill();
            ofSetColor(255, 255, 255, static_cast<int>(255 * a));
        } else {
            ofNoFill();
            ofSetColor(170, 170, 170, static_cast<int>(255 * a));
        }
        ofCircle(c, radii[i]);
    }
    // Fill mode is restored because the last circle may have been drawn as an outline.
    ofFill();
}
