#include "SphereElement.h"

#include <algorithm>
#include <cmath>

#include "BallPainter.h"
#include "MusicClock.h"

namespace {

const double pi = 3.14159265358979323846;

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

}  // namespace

SphereElement::SphereElement(const SceneContext& scene, ofVec2f center, ofVec2f ballPoint,
                             float sliderPercent, double started, int sampleId)
    : sampleId(sampleId),
      center(center),
      sliderPercent(quantiseSlider(sliderPercent, scene.geometry.sliderRes)),
      started(started),
      sliderLength(scene.geometry.sphereRadius -
                   (scene.geometry.sliderEndBorder + scene.geometry.sliderStartBorder)),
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
        undo.angle = angle;
        undo.ballDistance = ballDistance;
        undo.started = started;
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
    if (!sliderDragged) undo.sliderPercent = sliderPercent;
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
    BallPainter(*scene).draw(*this);
}

void SphereElement::onUndoDrag() {
    if (ballDragged) {
        angle = undo.angle;
        ballDistance = undo.ballDistance;
        started = undo.started;
        ballDragged = false;
        showStepLabels = false;
        active = true;
        layout();
    }
    if (sliderDragged) {
        sliderDragged = false;
        sliderPercent = undo.sliderPercent;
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
