/*
 * Draws the marks right-aligned in one row above the level indicator, starting at the window's
 * right margin and working leftward.
 */
#include "StatusMarks.h"

#include "LevelIndicator.h"
#include "ScreenText.h"

float StatusMarks::rowTop() {
    return LevelIndicator::dotsBox().y - ScreenText::lineHeight() - 4;
}

float StatusMarks::draw() const {
    float right = static_cast<float>(ofGetWidth()) - ScreenText::margin();
    const float room = right - ScreenText::margin();
    const float top = rowTop();
    // Each mark moves the right edge left by the width its call returns, plus a 4 px gap after
    // "not saved", so "no sound" sits beside it.
    if (notSaved) {
        right -= ScreenText::drawRightAligned("not saved", right, top, ofColor{255, 70, 70, 255}, 1,
                                              room) +
                 4;
    }
    if (silent) {
        right -= ScreenText::drawRightAligned("no sound", right, top, ofColor{200, 200, 200, 255},
                                              1, room);
    }
    return right;
}
