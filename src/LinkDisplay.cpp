#include "LinkDisplay.h"

#include <cmath>

#include "ofMain.h"

namespace {

constexpr float textScale = 1.5f;
constexpr float charWidth = 8 * textScale;  // the bitmap font's advance
constexpr float stripTop = 26, stripBottom = 2;
constexpr float gap = 4;

}  // namespace

int LinkDisplay::litBeat(const LinkSync& link, double heardMillis) {
    return int(std::floor(link.barPhase(heardMillis))) % int(LinkSync::quantum);
}

void LinkDisplay::draw(const LinkSync& link, float rightX, double heardMillis) {
    const std::string line = link.status();
    if (line.empty()) return;
    const float h = float(ofGetHeight());
    const float middle = h - (stripTop + stripBottom) / 2;
    const float squaresWidth = 4 * (square + gap);
    const float textWidth = charWidth * float(line.size());
    const float left = rightX - squaresWidth - textWidth - 2 * gap;
    ofFill();
    ofSetColor(255, 255, 255, 200);
    ofRect(left - gap, h - stripTop, rightX - left + gap, stripTop - stripBottom);
    ofSetColor(40, 40, 40, 255);
    ofPushMatrix();
    ofTranslate(left, middle - 4 * textScale);
    ofScale(textScale, textScale);
    ofDrawBitmapString(line, 0, 0);
    ofPopMatrix();
    const int lit = litBeat(link, heardMillis);
    for (int i = 0; i < 4; ++i) {
        const float x = left + textWidth + gap + float(i) * (square + gap);
        if (i == lit) {
            ofSetColor(230, 60, 40, 255);
        } else {
            ofSetColor(170, 170, 170, 255);
        }
        ofRect(x, middle - square / 2, square, square);
    }
}
