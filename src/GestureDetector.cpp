#include "GestureDetector.h"

#include <cmath>

namespace {

// Over all three components: the id difference keeps two distinct touches
// apart, so the zoom reference taken from this distance is never 0.
float fingerDistance(const ofVec3f& a, const ofVec3f& b) {
    return a.distance(b);
}

ofVec2f midpoint(const ofVec3f& a, const ofVec3f& b) {
    return ofVec2f(a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f);
}

bool hasId(const ofVec3f* touch, int id) {
    return touch != nullptr && touch->z == static_cast<float>(id);
}

}  // namespace

GestureDetector::~GestureDetector() {
    delete touch1;
    delete touch2;
}

void GestureDetector::setup(GestureListener* l) {
    listener = l;
    delete touch1;
    delete touch2;
    touch1 = nullptr;
    touch2 = nullptr;
    dragging = false;
    previousDistance = 0;
    threshold = 5.0f;
}

void GestureDetector::onTouch(int id, float x, float y) {
    if (touch1 == nullptr) {
        touch1 = new ofVec3f(x, y, static_cast<float>(id));
        touchStart = ofVec2f(x, y);
        if (listener) listener->onTouch(touchStart);
    } else if (touch2 == nullptr && !hasId(touch1, id)) {
        touch2 = new ofVec3f(x, y, static_cast<float>(id));
        // A second finger turns the gesture into pan/zoom: a started drag is
        // taken back, an unstarted press ends as a plain release.
        if (listener) {
            if (dragging)
                listener->onUndoDrag();
            else
                listener->onRelease(ofVec2f(touch1->x, touch1->y));
        }
        dragging = false;
    }
    // Any touch-down while two fingers are down (also a refused third one)
    // re-takes the references, so the next move reports no jump.
    if (touch1 != nullptr && touch2 != nullptr) {
        previousDistance = fingerDistance(*touch1, *touch2);
        center = midpoint(*touch1, *touch2);
        previousCenter = center;
    }
}

void GestureDetector::onDrag(int id, float x, float y) {
    if (hasId(touch1, id)) {
        touch1->x = x;
        touch1->y = y;
    }
    if (hasId(touch2, id)) {
        touch2->x = x;
        touch2->y = y;
    }
    if (touch1 == nullptr) return;

    if (touch2 == nullptr) {
        float dragDistance = touchStart.distance(ofVec2f(touch1->x, touch1->y));
        if (dragDistance > threshold || dragging) {
            if (listener) listener->onDrag(ofVec2f(touch1->x, touch1->y));
            dragging = true;
        }
        return;
    }

    center = midpoint(*touch1, *touch2);
    float d = fingerDistance(*touch1, *touch2);
    // Fingers too close together give no zoom, and the reference stays at
    // the last reported distance.
    if (d > threshold) {
        if (listener) listener->onZoom(center, d / previousDistance);
        previousDistance = d;
    }
    if (listener) listener->onPan(center - previousCenter);
    previousCenter = center;
}

void GestureDetector::onRelease(int id, float x, float y) {
    if (touch1 == nullptr) return;
    if (touch2 == nullptr) {
        if (!hasId(touch1, id)) return;
        if (listener) listener->onRelease(ofVec2f(x, y));
        delete touch1;
        touch1 = nullptr;
        dragging = false;
        return;
    }
    // Lifting either of two fingers ends the whole gesture silently; the other
    // finger is forgotten until it goes down again.
    if (hasId(touch1, id) || hasId(touch2, id)) {
        delete touch1;
        delete touch2;
        touch1 = nullptr;
        touch2 = nullptr;
    }
}
