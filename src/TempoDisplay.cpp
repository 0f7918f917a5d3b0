#include "TempoDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LevelIndicator.h"
#include "ScreenText.h"

namespace {

float textRight() {
    return LevelIndicator::left() - TempoDisplay::gap;
}

}  // namespace

std::string TempoDisplay::text(const Tempo& tempo) {
    // Always two decimals: the balls' own 83.56 needs them, and a tempo set
    // here reads the same whether it came from the keys or, a hair off, back
    // from the scene file, a session or the frames' rate.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f BPM", tempo.bpm());
    std::string line(text);
    if (tempo.snaps()) line += "  grid";
    return line;
}

float TempoDisplay::beatLight(const Tempo& tempo, double clockMillis) {
    const double beats = tempo.beatsAt(clockMillis);
    const double sinceBeat = (beats - std::floor(beats)) * 60000 / tempo.bpm();
    return float(std::max(0.0, 1 - sinceBeat / flashMillis));
}

ofRectangle TempoDisplay::lightBox(const Tempo& tempo) {
    const float h = ScreenText::lineHeight();
    const float textWidth = ScreenText::textWidth(text(tempo)) + 2 * ScreenText::padding;
    const ofRectangle row = LevelIndicator::dotsBox();
    return ofRectangle(textRight() - textWidth - h, row.y, h, h);
}

void TempoDisplay::draw(const Tempo& tempo, double clockMillis) {
    const ofRectangle box = lightBox(tempo);
    ScreenText::drawRightAligned(text(tempo), textRight(), box.y, ofColor{255, 255, 255, 255}, 1,
                                 textRight() - ScreenText::margin());
    const float light = beatLight(tempo, clockMillis);
    ofFill();
    ofSetColor(0, 0, 0, ScreenText::backdropAlpha);
    ofRect(box);
    // Dark red at rest, bright red on the beat.
    ofSetColor(int(90 + 165 * light), int(20 + 20 * light), int(20 + 20 * light), 255);
    ofCircle(box.x + box.width / 2, box.y + box.height / 2, 0.3f * box.height);
}
