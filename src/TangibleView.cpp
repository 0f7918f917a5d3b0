/*
 * Derives target translation and scale from the two anchors, shifting the anchors when the bounds
 * would leave part of the window uncovered. The shown values ease toward those targets each frame
 * and convert points between window and world.
 */
#include "TangibleView.h"

void TangibleView::calcTranstormation() {
    targetTranslation = center;
    targetScale = ofDist(center.x, center.y, left.x, left.y);
    if (!useBounds) return;

    // All four edges are measured against the same targets, so the corrections
    // add up when the bounds are narrower than the window.
    const ofVec2f t = targetTranslation;
    const float s = targetScale;
    const float edgeLeft = bounds.x * s + t.x;
    const float edgeTop = bounds.y * s + t.y;
    const float edgeRight = (bounds.x + bounds.width) * s + t.x;
    const float edgeBottom = (bounds.y + bounds.height) * s + t.y;
    const float w = static_cast<float>(ofGetWidth());
    const float h = static_cast<float>(ofGetHeight());

    // An edge inside the window moves both anchors by the gap, which keeps the scale. For example,
    // edgeLeft = 30 moves center.x and left.x 30 px left.
    if (edgeLeft > 0) {
        center.x -= edgeLeft;
        left.x -= edgeLeft;
    }
    if (edgeTop > 0) {
        center.y -= edgeTop;
        left.y -= edgeTop;
    }
    if (edgeRight < w) {
        center.x += w - edgeRight;
        left.x += w - edgeRight;
    }
    if (edgeBottom < h) {
        center.y += h - edgeBottom;
        left.y = center.y;
    }

    targetTranslation = center;
    targetScale = ofDist(center.x, center.y, left.x, left.y);
}

void TangibleView::update() {
    translation.x += (targetTranslation.x - translation.x) * easing;
    translation.y += (targetTranslation.y - translation.y) * easing;
    // With easing 0.2, a scale of 1 heading toward 2 becomes 1.2 on the next frame.
    scale += (targetScale - scale) * easing;
}

ofVec2f TangibleView::screenToWorld(ofVec2f p) const {
    ofVec2f d = p - translation;
    // A zero scale leaves the offset undivided instead of dividing by zero.
    if (scale != 0) d /= scale;
    return d;
}

ofVec2f TangibleView::worldToScreen(ofVec2f w) const {
    return translation + w * scale;
}
