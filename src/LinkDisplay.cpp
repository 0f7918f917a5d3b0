/*
 * Draws the Link row: a dark box of four beat squares ending gap px left of rightX, with the
 * status text right-aligned gap px left of the box. The LinkSync overload reduces the session to
 * its status line and lit beat, then calls the plain overload, which draws and returns the left
 * edge for whatever goes further left.
 */
#include "LinkDisplay.h"

#include <cmath>

#include "ScreenText.h"
#include "ofMain.h"

int LinkDisplay::litBeat(const LinkSync& link, double heardMillis) {
    // The modulo turns a phase rounded up to exactly quantum back into beat 0. For example, a
    // phase of 2.7 lights square 2.
    return int(std::floor(link.barPhase(heardMillis))) % int(LinkSync::quantum);
}

ofRectangle LinkDisplay::beatsBox(float rightX, float y) {
    const float h = ScreenText::lineHeight();
    const float square = 0.4f * h, step = 0.6f * h;
    // The last square starts at 3 steps and is one square wide, plus padding on each side. With h
    // = 20 that is 36 + 8 + 2 * padding.
    const float w = 3 * step + square + 2 * ScreenText::padding;
    return ofRectangle(rightX - gap - w, y, w, h);
}

float LinkDisplay::draw(const LinkSync& link, float rightX, float y, double heardMillis) {
    return draw(link.status(), litBeat(link, heardMillis), rightX, y);
}

float LinkDisplay::draw(const std::string& status, int lit, float rightX, float y) {
    if (status.empty()) return rightX;
    const ofRectangle box = beatsBox(rightX, y);
    const float h = box.height, square = 0.4f * h, step = 0.6f * h;
    ofFill();
    ofSetColor(0, 0, 0, ScreenText::backdropAlpha);
    ofRect(box);
    for (int i = 0; i < int(LinkSync::quantum); ++i) {
        // The tempo light's red for the beat that sounds, grey for the others.
        if (i == lit) {
            ofSetColor(255, 60, 60, 255);
        } else {
            ofSetColor(170, 170, 170, 255);
        }
        ofRect(box.x + ScreenText::padding + float(i) * step, y + (h - square) / 2, square, square);
    }
    const float textRight = box.x - gap;
    const float w = ScreenText::drawRightAligned(status, textRight, y, ofColor{255, 255, 255, 255},
                                                 1, textRight - ScreenText::margin());
    // The text's left edge is its right end minus the width drawn.
    return textRight - w;
}
