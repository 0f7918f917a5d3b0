#include "SceneGeometry.h"

ofVec2f SceneGeometry::closestPoint(ofVec2f a, ofVec2f b, ofVec2f p) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // A zero-length segment has only one point to offer.
    if (lengthSquared == 0) return a;
    const float u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    if (u > 1) return b;
    if (u <= 0) return a;

    // Inner points are whole numbers, rounded by adding 0.5 and truncating
    // toward zero (so negative coordinates round up).
    const double ud = u;
    const double x = b.x * ud + a.x * (1 - ud) + 0.5;
    const double y = b.y * ud + a.y * (1 - ud) + 0.5;
    return ofVec2f(static_cast<float>(static_cast<int>(x)),
                   static_cast<float>(static_cast<int>(y)));
}
