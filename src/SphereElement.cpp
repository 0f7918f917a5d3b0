#include "SphereElement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FontTools.h"
#include "MusicClock.h"
#include "SampleLook.h"

namespace {

const double pi = 3.14159265358979323846;

// World units from the track end to the step labels shown while a ball is
// dragged: far enough out that the ring of labels stays clear of the swollen
// ball's picture (half side 1.23 x 65 = 80 units) and of the pointer on it.
const float dragLabelDistance = 260;

// Rounds down to a multiple of 1/sliderRes. The small tolerance lets a value
// that was printed with six significant digits (3/36 reads back as 0.0833333,
// 210/36 as 5.83333) come back at the step it was saved at, while a random
// value still rounds down; it grows with the value because the printing error
// does. Computed in double with floor so that no value overflows an int.
float quantiseSlider(float value, float sliderRes) {
    double res = sliderRes;
    if (res <= 0) return value;
    double steps = static_cast<double>(value) * res;
    double tolerance = std::max(1e-4, std::fabs(steps) * 1e-5);
    return static_cast<float>(std::floor(steps + tolerance) / res);
}

ofVec2f direction(float angle) {
    return ofVec2f(cosf(angle), sinf(angle));
}

void setAlphaColor(int r, int g, int b, float alpha) {
    ofSetColor(r, g, b, static_cast<int>(alpha));
}

}  // namespace

SphereElement::SphereElement(const SceneContext& scene, ofVec2f center, ofVec2f ballPoint,
                             float sliderPercent, double started, int sampleId)
    : sampleId(sampleId),
      center(center),
      sliderPercent(quantiseSlider(sliderPercent, scene.geometry.sliderRes)),
      sliderLength(scene.geometry.sphereRadius -
                   (scene.geometry.sliderEndBorder + scene.geometry.sliderStartBorder)),
      started(started),
      voice(sampleId),
      scene(&scene) {
    // A ball point inside the disc still gives a sounding element: the track
    // takes the shortest length in that direction.
    placeBall(ballPoint);
    flashTimer.start(1);
}

void SphereElement::layout() {
    ofVec2f u = direction(angle);
    float r = scene->geometry.sphereRadius;
    ballStart = center + u * (r + scene->geometry.ballRadius);
    ballEnd = ballStart + u * (ballDistance - scene->geometry.ballRadius);
    sliderStart = center + u * scene->geometry.sliderStartBorder;
    sliderEnd = center + u * (r - scene->geometry.sliderEndBorder);
    sliderPos = sliderStart + (sliderEnd - sliderStart) * sliderPercent;
}

void SphereElement::setBall(ofVec2f p) {
    if (scene->zoomLevel != 1) return;
    cancelImpacts();
    if (!ballDragged) {
        undoAngle = angle;
        undoBallDistance = ballDistance;
        undoStarted = started;
    }
    ballDragged = true;
    active = placeBall(p);
    skipTrigger = true;
    showStepLabels = true;
}

bool SphereElement::placeBall(ofVec2f p) {
    float r = scene->geometry.sphereRadius;
    float d = (center - p).length();
    angle = atan2f(p.y - center.y, p.x - center.x);

    // The track end snaps to the nearest step beyond the rim (halves go
    // outward) and never comes closer than two steps, so the ball always has
    // room to fall. floor instead of an int cast keeps huge inputs defined.
    float s = scene->geometry.ballStep;
    double e = std::max(d - r, s / 2);
    double snapped = s > 0 ? std::floor((e + s / 2.0) / s) * s : e;
    ballDistance = std::max(static_cast<float>(snapped), 2 * s);

    layout();
    return d > r;
}

void SphereElement::updatePositions(ofVec2f c) {
    center = c;
    layout();
}

void SphereElement::setSlider(ofVec2f p) {
    if (scene->zoomLevel != 0) return;
    if (!sliderDragged) undoSliderPercent = sliderPercent;
    sliderDragged = true;

    float dEnd = (sliderEnd - p).length();
    float dStart = (sliderStart - p).length();
    float len = sliderLength;
    // The value is the pointer's distance from the inner end, not a projection
    // onto the track; beyond either end it pins to that end.
    float value;
    if (dStart >= len && dStart > dEnd) {
        value = 1;
    } else if (dEnd >= len && dEnd > dStart) {
        value = 0;
    } else {
        value = dStart / len;
    }
    sliderPercent = quantiseSlider(value, scene->geometry.sliderRes);
    sliderPos = sliderStart + (sliderEnd - sliderStart) * sliderPercent;
}

void SphereElement::update() {
    if (!active) return voice.silence();
    double now = MusicClock::nowMillis();
    if (ballDragged) started = std::round(now);

    // In double: a `started` read from a file is held within 2^53 ms (also
    // ahead of this run's clock), and a float phase would drift after days.
    double elapsed = now - started;
    double phase = std::fmod(scene->geometry.bounceSpeed * elapsed / ballDistance, 2 * pi);
    if (phase < 0) phase += 2 * pi;

    double c = std::cos(phase);
    bool signChange = (c < 0 && positiveHalf) || (c > 0 && !positiveHalf);
    frameTrigger = false;
    if (signChange) {
        positiveHalf = !positiveHalf;
        // Skipped: the first update after creation or a grab, and the second
        // of two sign changes in consecutive frames.
        if (!skipTrigger) {
            skipTrigger = true;
            frameTrigger = true;
            flashTimer.start(flashDuration);
        }
    } else {
        skipTrigger = false;
    }
    // While dragged the phase is pinned to the clock: nothing sounds.
    if (ballDragged) {
        voice.silence();
    } else {
        voice.run(started, period(), ofMap(volume, 0, 1, 0, 0.2f, false),
                  ofMap(sliderPercent, 0, 1, 0.1f, 1, false));
    }

    bounce = static_cast<float>(std::fabs(c));
    ofVec2f u = direction(angle);
    float track = ofDist(ballStart.x, ballStart.y, ballEnd.x, ballEnd.y);
    ballPos = ballStart + u * (track * bounce);
}

double SphereElement::period() const {
    return pi * ballDistance / scene->geometry.bounceSpeed;
}

double SphereElement::impactTime(long long k) const {
    return started + (0.5 + static_cast<double>(k)) * period();
}

void SphereElement::cancelImpacts() {
    voice.silence();
}

void SphereElement::draw() {
    if (!active) return;
    float t = flashTimer.getProgress();
    float f = 1 - t;
    float br = static_cast<float>(scene->geometry.ballRadius * (1 + 0.3 * f));
    float w0 = scene->level0Percent;
    float w1 = scene->level1Percent;
    float w2 = scene->level2Percent;

    if (w0 > 0) drawLevel0(w0, t, f, br);
    if (w1 > 0) drawLevel1(w1, br);
    if (w2 > 0) {
        ofNoFill();
        setAlphaColor(0, 0, 0, w2 * 255 * f);
        double radius = scene->geometry.sphereRadius * 1.1 * (sliderPercent + 1.0);
        ofCircle(center.x, center.y, 0, static_cast<float>(radius));
    }
}

void SphereElement::drawLevel0(float w0, float t, float f, float br) {
    float s = scene->geometry.sliderSize;
    ofFill();
    setAlphaColor(0, 0, 0, w0 * 200);
    SpherePictures::drawLine(sliderEnd, ballPos, 6);
    const ofColor tint = SampleLook::tint(sampleId);
    setAlphaColor(tint.r, tint.g, tint.b, w0 * 255);
    scene->pictures.drawOutside(ballPos, SceneGeometry::pictureScale * br);
    ofNoFill();
    setAlphaColor(255, 255, 255, w0 * 100);
    SpherePictures::drawLine(sliderStart, sliderEnd, s);
    // The flash bar: from the knob to the rim, thinning to nothing over the flash.
    ofFill();
    ofSetColor(255, 0, 0, 255);
    SpherePictures::drawLine(sliderPos, sliderEnd, s * f);
    ofNoFill();
    setAlphaColor(255, 255, 255, ofMap(t, 0, 1, 255, 60, true) * w0);
    ofCircle(center.x, center.y, 0, (center - sliderPos).length());
    ofFill();
    setAlphaColor(255, 255, 255, 255 * w0);
    ofPushMatrix();
    ofTranslate(sliderPos.x, sliderPos.y, 0);
    ofRotate(ofRadToDeg(angle) + 90, 0, 0, 1);
    ofRect(-s / 2, -s / 2, s, s);
    ofPopMatrix();
}

void SphereElement::drawLevel1(float w1, float br) {
    ofFill();
    setAlphaColor(0, 0, 0, w1 * 200);
    SpherePictures::drawLine(sliderEnd, ballPos, 6);
    setAlphaColor(0, 0, 0, w1 * 128);
    SpherePictures::drawLine(sliderEnd, ballEnd, 2);
    ofNoFill();
    setAlphaColor(0, 0, 0, w1 * 60);
    ofCircle(center.x, center.y, 0, scene->geometry.sphereRadius + ballDistance);
    const ofColor tint = SampleLook::tint(sampleId);
    setAlphaColor(tint.r, tint.g, tint.b, w1 * 255);
    scene->pictures.drawOutside(ballPos, br * SceneGeometry::pictureScale);
    ofFill();
    setAlphaColor(255, 0, 0, w1 * 166);
    drawStepLabel();
}

namespace {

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

void SphereElement::drawStepLabel() {
    float steps =
        scene->geometry.ballStep > 0 ? std::floor(ballDistance / scene->geometry.ballStep) : 0;
    const std::string& label = stepLabelText(static_cast<long long>(steps));
    const float turn = ofRadToDeg(angle) + 90;
    ofPushMatrix();
    ofTranslate(ballEnd.x, ballEnd.y, 0);
    ofRotate(turn, 0, 0, 1);
    if (showStepLabels) {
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

void SphereElement::onUndoDrag() {
    if (ballDragged) {
        angle = undoAngle;
        ballDistance = undoBallDistance;
        started = undoStarted;
        ballDragged = false;
        showStepLabels = false;
        active = true;
        layout();
    }
    if (sliderDragged) {
        sliderDragged = false;
        sliderPercent = undoSliderPercent;
        layout();
    }
}

void SphereElement::onRelease() {
    // A ball dropped inside its sphere is removed: nothing more may sound.
    if (!alive) cancelImpacts();
    // A ball let go on a tempo with the grid on lands its impacts on the grid.
    if (alive && active && ballDragged) started = MusicClock::tempo().snapOrigin(started, period());
    sliderDragged = false;
    ballDragged = false;
    showStepLabels = false;
}

void SphereElement::setSample(int id) {
    sampleId = id;
    voice.setSample(id);
}

void SphereElement::setVolume(float v) {
    volume = v;
}
