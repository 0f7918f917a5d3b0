#include "BallPainter.h"

#include <cmath>
#include <string>
#include <vector>

#include "FontTools.h"
#include "SampleLook.h"

namespace {

void setAlphaColor(int r, int g, int b, float alpha) {
    ofSetColor(r, g, b, static_cast<int>(alpha));
}

// The decimal text of a step count. Labels are drawn every frame for every
// element, and tracks are short, so the texts of small counts are kept.
const std::string& stepLabelText(long long steps) {
    thread_local std::vector<std::string> known;
    thread_local std::string other;
    if (steps < 0 || steps >= 256) {
        other = ofToString(steps);
        return other;
    }
    std::size_t i = static_cast<std::size_t>(steps);
    if (known.size() <= i) {
        for (std::size_t k = known.size(); k <= i; ++k) {
            known.push_back(ofToString(static_cast<long long>(k)));
        }
    }
    return known[i];
}

// A label turned by this many degrees would read upside down.
bool readsUpsideDown(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360;
    return d > 90 && d < 270;
}

// Draws a label centred on the origin, whose total turn is degrees: one that
// would read upside down is turned half round its own centre.
void drawUpright(const std::string& label, float degrees) {
    if (readsUpsideDown(degrees)) {
        ofPushMatrix();
        ofRotate(180, 0, 0, 1);
        FontTools::drawText(label);
        ofPopMatrix();
    } else {
        FontTools::drawText(label);
    }
}

}  // namespace

void BallPainter::draw(const SphereElement& e) const {
    if (!e.active) return;
    float t = e.flashTimer.getProgress();
    float f = 1 - t;
    float br = static_cast<float>(scene.geometry.ballRadius * (1 + 0.3 * f));
    float w0 = scene.level0Percent;
    float w1 = scene.level1Percent;
    float w2 = scene.level2Percent;

    if (w0 > 0) drawLevel0(e, w0, t, f, br);
    if (w1 > 0) drawLevel1(e, w1, br);
    if (w2 > 0) {
        ofNoFill();
        setAlphaColor(0, 0, 0, w2 * 255 * f);
        double radius = scene.geometry.sphereRadius * 1.1 * (e.sliderPercent + 1.0);
        ofCircle(e.center.x, e.center.y, 0, static_cast<float>(radius));
    }
}

void BallPainter::drawLevel0(const SphereElement& e, float w0, float t, float f, float br) const {
    float s = scene.geometry.sliderSize;
    ofFill();
    setAlphaColor(0, 0, 0, w0 * 200);
    SpherePictures::drawLine(e.sliderEnd, e.ballPos, 6);
    const ofColor tint = SampleLook::tint(e.sampleId);
    setAlphaColor(tint.r, tint.g, tint.b, w0 * 255);
    scene.pictures.drawOutside(e.ballPos, SceneGeometry::pictureScale * br);
    ofNoFill();
    setAlphaColor(255, 255, 255, w0 * 100);
    SpherePictures::drawLine(e.sliderStart, e.sliderEnd, s);
    // The flash bar: from the knob to the rim, thinning to nothing over the flash.
    ofFill();
    ofSetColor(255, 0, 0, 255);
    SpherePictures::drawLine(e.sliderPos, e.sliderEnd, s * f);
    ofNoFill();
    setAlphaColor(255, 255, 255, ofMap(t, 0, 1, 255, 60, true) * w0);
    ofCircle(e.center.x, e.center.y, 0, (e.center - e.sliderPos).length());
    ofFill();
    setAlphaColor(255, 255, 255, 255 * w0);
    ofPushMatrix();
    ofTranslate(e.sliderPos.x, e.sliderPos.y, 0);
    ofRotate(ofRadToDeg(e.angle) + 90, 0, 0, 1);
    ofRect(-s / 2, -s / 2, s, s);
    ofPopMatrix();
}

void BallPainter::drawLevel1(const SphereElement& e, float w1, float br) const {
    ofFill();
    setAlphaColor(0, 0, 0, w1 * 200);
    SpherePictures::drawLine(e.sliderEnd, e.ballPos, 6);
    setAlphaColor(0, 0, 0, w1 * 128);
    SpherePictures::drawLine(e.sliderEnd, e.ballEnd, 2);
    ofNoFill();
    setAlphaColor(0, 0, 0, w1 * 60);
    ofCircle(e.center.x, e.center.y, 0, scene.geometry.sphereRadius + e.ballDistance);
    const ofColor tint = SampleLook::tint(e.sampleId);
    setAlphaColor(tint.r, tint.g, tint.b, w1 * 255);
    scene.pictures.drawOutside(e.ballPos, br * SceneGeometry::pictureScale);
    ofFill();
    setAlphaColor(255, 0, 0, w1 * 166);
    drawStepLabel(e);
}

void BallPainter::drawStepLabel(const SphereElement& e) const {
    const float step = scene.geometry.ballStep;
    float steps = step > 0 ? std::floor(e.ballDistance / step) : 0;
    const std::string& label = stepLabelText(static_cast<long long>(steps));
    const float turn = ofRadToDeg(e.angle) + 90;
    ofPushMatrix();
    ofTranslate(e.ballEnd.x, e.ballEnd.y, 0);
    ofRotate(turn, 0, 0, 1);
    if (e.showStepLabels) {
        // Seven copies evenly on a circle around the track end while dragging.
        ofPushMatrix();
        for (int i = 0; i < 7; i++) {
            ofRotate(51.42857f, 0, 0, 1);
            ofPushMatrix();
            ofTranslate(-dragLabelDistance, 0, 0);
            drawUpright(label, turn + 51.42857f * static_cast<float>(i + 1));
            ofPopMatrix();
        }
        ofPopMatrix();
    } else {
        ofTranslate(0, -40, 0);
        drawUpright(label, turn);
    }
    ofPopMatrix();
}
