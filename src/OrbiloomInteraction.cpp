// The scene's one-finger gesture handlers: who receives a touch, drag or
// release (info screen, a sphere chosen by the zoom level's hit test, the
// sample selector or the canvas itself), and the selector's two events.
#include <algorithm>
#include <limits>

#include "DebugDisplay.h"
#include "Orbiloom.h"
#include "SampleLook.h"
#include "Sampler.h"
#include "ScreenText.h"
#include "Sphere.h"
#include "SphereSnapshot.h"

namespace {

// What each zoom level lets a touch reach; 0 means "finds nothing".
struct HitRules {
    float centerReach;     // world units
    float ballMultiply;    // times Orbiloom::ballRadius
    float sliderMultiply;  // times Orbiloom::ballRadius
};

HitRules hitRulesFor(int level) {
    switch (level) {
        case 0:
            return {0, 0, Orbiloom::grabDistanceMultiply};
        case 1:
            return {Orbiloom::sphereRadius, Orbiloom::grabDistanceMultiply, 0};
        case 2:
            return {Orbiloom::grabDistanceMultiply * Orbiloom::sphereRadius, 0, 0};
        default:
            return {0, 0, 0};
    }
}

// Nearest centre strictly inside the reach; ties go to the earlier sphere.
Sphere* nearestByCenter(const std::vector<Sphere*>& spheres, ofVec2f w, float reach) {
    Sphere* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Sphere* s : spheres) {
        float d = w.distance(s->center);
        if (d < reach && d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

// First sphere in list order with a ball, else a slider knob, in reach.
Sphere* firstByElement(const std::vector<Sphere*>& spheres, ofVec2f w, const HitRules& rules) {
    for (Sphere* s : spheres) {
        if (s->getElementByBall(w, rules.ballMultiply) != nullptr) return s;
        if (s->getElementBySlider(w, rules.sliderMultiply) != nullptr) return s;
    }
    return nullptr;
}

// The centre test comes first; only when it finds nothing do the elements.
Sphere* sphereAt(const std::vector<Sphere*>& spheres, ofVec2f w, int level) {
    HitRules rules = hitRulesFor(level);
    Sphere* chosen = nearestByCenter(spheres, w, rules.centerReach);
    if (chosen == nullptr) chosen = firstByElement(spheres, w, rules);
    return chosen;
}

}  // namespace

void Orbiloom::onTouch(ofVec2f p) {
    touchPosition = p;
    if (infoScreen.onTouch(p)) {
        history.beginGesture(spheres, nullptr);
        return;
    }
    previousTouchPosition = touchPosition;
    // The sector of a finished selection belongs to that gesture. The
    // selector's isOpen may outlive it and still hold back this gesture's
    // drags, but only a release of the gesture that opened it creates a sphere.
    selector.selectedIndex = -1;

    ofVec2f w = tView.screenToWorld(p);
    grabbedSphere = sphereAt(spheres, w, zoomLevel);
    history.beginGesture(spheres, grabbedSphere);
    if (grabbedSphere != nullptr) {
        grabbedSphere->onTouch(w);
        return;
    }
    // Empty canvas at the middle level opens the selector; at the other
    // levels the following drags pan.
    if (zoomLevel == 1) {
        isSelecting = true;
        selectorTimer.start(selectorOpenTime);
        selector.center = touchPosition;
        selector.position = touchPosition;
        selector.isOpen = true;
        selector.selectedIndex = -1;
    }
}

void Orbiloom::onDrag(ofVec2f p) {
    touchPosition = p;
    if (infoScreen.onDrag(p)) return;
    // A selector still open (also one left open by an earlier selection)
    // holds the drag back until its next update cancels it.
    isSelecting = selector.isOpen;
    if (isSelecting) return;

    ofVec2f w = tView.screenToWorld(p);
    if (grabbedSphere != nullptr) {
        grabbedSphere->onDrag(w);
    } else {
        panView(touchPosition - previousTouchPosition);
    }
    previousTouchPosition = touchPosition;
}

void Orbiloom::onRelease(ofVec2f p) {
    touchPosition = p;
    if (infoScreen.onRelease(p)) {
        history.endGesture(spheres);
        return;
    }

    ofVec2f w = tView.screenToWorld(p);
    if (grabbedSphere != nullptr) {
        grabbedSphere->onRelease(w);
    } else if (isSelecting) {
        isSelecting = false;
        // The sector is the one the last update found, not recomputed here.
        if (selector.isOpen && selector.selectedIndex != -1) {
            SampleSelectorEventArgs args;
            args.sample = selector.selectedIndex;
            args.position = selector.center;
            ofNotifyEvent(selector.sampleSelected, args);
        }
        selectorTimer.start(0);
    }
    history.endGesture(spheres);
    grabbedSphere = nullptr;
}

void Orbiloom::onUndoDrag() {
    // A pulled help strip owns the gesture; grabbedSphere is then left from an
    // earlier one.
    if (infoScreen.onUndoDrag()) return;
    if (grabbedSphere != nullptr) grabbedSphere->onUndoDrag();
    history.endGesture(spheres);
}

Sphere* Orbiloom::sphereUnder(ofVec2f p) const {
    const float reach = zoomLevel == 2 ? grabDistanceMultiply * sphereRadius : sphereRadius;
    return nearestByCenter(spheres, tView.screenToWorld(p), reach);
}

bool Orbiloom::openSampleChange(ofVec2f p) {
    if (history.gestureUnderway() || isSelecting || infoScreen.isOpen) return false;
    if (selector.numSamples <= 0) return false;
    Sphere* sphere = sphereUnder(p);
    if (sphere == nullptr) return false;
    sampleChangeSphere = sphere;
    // Open at once: the click already chose the sphere.
    selector.center = p;
    selector.position = p;
    selector.isOpen = true;
    selector.selectedIndex = -1;
    selector.lastSelectedIndex = -1;
    selector.update(p, 1);
    return true;
}

void Orbiloom::finishSampleChange(ofVec2f p) {
    Sphere* sphere = sampleChangeSphere;
    sampleChangeSphere = nullptr;
    selector.isOpen = false;
    const int sample = selector.sectorAt(p);
    // The sphere may have gone meanwhile (an undo, say).
    if (sample < 0 || sample >= selector.numSamples) return;
    if (SphereSnapshot::liveIndex(spheres, sphere) < 0) return;
    if (sample == sphere->sampleId) return;
    history.beginGesture(spheres, sphere);
    sphere->setSample(sample);
    history.endGesture(spheres);
}

void Orbiloom::cancelSampleChange() {
    sampleChangeSphere = nullptr;
    selector.isOpen = false;
}

void Orbiloom::forgetSphere(const Sphere* gone) {
    if (sampleChangeSphere == gone) cancelSampleChange();
    if (hoverSphere == gone) hoverSphere = nullptr;
}

void Orbiloom::onHover(ofVec2f p) {
    Sphere* under = sphereUnder(p);
    if (under == hoverSphere) return;
    hoverSphere = under;
    hoverSince = ofGetElapsedTimeMillis();
}

void Orbiloom::drawHoverName() {
    if (hoverSphere == nullptr || zoomLevel != 1 || sampleChangeSphere != nullptr) return;
    if (ofGetElapsedTimeMillis() - hoverSince < hoverMillis) return;
    const std::string name = SampleLook::name(hoverSphere->sampleId);
    if (name.empty()) return;
    // Right of the sphere's disc, its middle level with the centre.
    const ofVec2f c = tView.worldToScreen(hoverSphere->center);
    const float x = c.x + sphereRadius * tView.scale + 12;
    const float y = c.y - 0.5f * ScreenText::lineHeight();
    ScreenText::draw(name, x, y, SampleLook::tint(hoverSphere->sampleId), level1Percent,
                     std::max(0.0f, static_cast<float>(ofGetWidth()) - x));
}

void Orbiloom::onSamplePreview(SampleSelectorEventArgs& args) {
    Sampler::play(args.sample, 1, 1);
}

void Orbiloom::onSampleSelected(SampleSelectorEventArgs& args) {
    ofVec2f worldPoint = tView.screenToWorld(args.position);
    spheres.push_back(new Sphere(context, worldPoint, args.sample));
    history.recordCreated(spheres, spheres.back());
}

namespace {
const int historyNoticeMillis = 3000;
}

// Taking back or making again is refused mid-gesture rather than queued: the
// musician still holds what the gesture is changing, and a step that lands on
// release would act on an edit they did not see finished.
void Orbiloom::undo() {
    if (history.gestureUnderway()) {
        DebugDisplay::notify("undo: not while a gesture is under way", historyNoticeMillis);
        return;
    }
    DebugDisplay::notify(history.undo(spheres), historyNoticeMillis);
    forgetDeletedGrab();
}

void Orbiloom::redo() {
    if (history.gestureUnderway()) {
        DebugDisplay::notify("redo: not while a gesture is under way", historyNoticeMillis);
        return;
    }
    DebugDisplay::notify(history.redo(spheres), historyNoticeMillis);
    forgetDeletedGrab();
}

// A sphere stays grabbed after an undo-drag until the next touch; an undo
// may have deleted it meanwhile.
void Orbiloom::forgetDeletedGrab() {
    if (std::find(spheres.begin(), spheres.end(), grabbedSphere) == spheres.end()) {
        grabbedSphere = nullptr;
    }
    for (Sphere* s : {sampleChangeSphere, hoverSphere}) {
        if (s != nullptr && std::find(spheres.begin(), spheres.end(), s) == spheres.end()) {
            forgetSphere(s);
        }
    }
}
