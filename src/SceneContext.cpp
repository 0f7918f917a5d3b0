/*
 * Decides whether world points and squares fall outside the window: a point goes through the
 * view's worldToScreen and the border band, a square through the view's scale and translation
 * directly.
 */
#include "SceneContext.h"

bool SceneContext::isPointOutside(ofVec2f world) const {
    const ofVec2f s = view.worldToScreen(world);
    const float b = geometry.screenBorder;
    const float w = static_cast<float>(ofGetWidth());
    const float h = static_cast<float>(ofGetHeight());
    return s.x < b || s.x > w - b || s.y < b || s.y > h - b;
}

bool SceneContext::isSquareOutside(ofVec2f low, ofVec2f high) const {
    const float s = view.scale;
    const ofVec2f t = view.translation;
    const float w = static_cast<float>(ofGetWidth());
    const float h = static_cast<float>(ofGetHeight());
    // A square crossing an edge counts as inside, since one of its corners' sides must lie wholly
    // past that edge.
    return low.x * s + t.x > w || low.y * s + t.y > h || high.x * s + t.x < 0 ||
           high.y * s + t.y < 0;
}
