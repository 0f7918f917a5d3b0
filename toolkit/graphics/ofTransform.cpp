/*
 * Keeps one current affine map and a stack of saved copies in a function-local static.
 * ofPushMatrix copies the current map onto the stack, ofPopMatrix restores the last copy, and
 * ofTransformReset empties both. ofTranslate, ofScale and ofRotate each multiply on the right, so
 * the newest call acts first on every vertex.
 */
#include "ofTransform.h"

#include <cmath>
#include <vector>

#include "ofGraphics.h"
#include "ofLog.h"

namespace {
struct TransformState {
    ofAffine current;
    std::vector<ofAffine> saved;
};
TransformState& ts() {
    static TransformState s;
    return s;
}

// current = current x a, a 3 x 3 linear map: the new map acts first, as
// with GL's matrix calls.
void compose(const float a[9]) {
    // Only the 3 x 3 part changes: a has no translation, so column m[3] stays as it was.
    float* m = ts().current.m;
    for (int row = 0; row < 3; ++row) {
        float* r = m + 4 * row;
        const float c0 = r[0], c1 = r[1], c2 = r[2];
        r[0] = c0 * a[0] + c1 * a[3] + c2 * a[6];
        r[1] = c0 * a[1] + c1 * a[4] + c2 * a[7];
        r[2] = c0 * a[2] + c1 * a[5] + c2 * a[8];
    }
}
}  // namespace

const ofAffine& ofTransformCurrent() {
    return ts().current;
}

void ofTransformReset() {
    ts().current = ofAffine();
    ts().saved.clear();
}

void ofPushMatrix() {
    ts().saved.push_back(ts().current);
}

void ofPopMatrix() {
    TransformState& s = ts();
    // An unmatched pop leaves the current map unchanged.
    if (s.saved.empty()) {
        ofLogWarning() << "graphics: ofPopMatrix without a matching ofPushMatrix ignored";
        return;
    }
    s.current = s.saved.back();
    s.saved.pop_back();
}

void ofTranslate(float x, float y, float z) {
    float* m = ts().current.m;
    for (int row = 0; row < 3; ++row) {
        float* r = m + 4 * row;
        // Right-multiplying by a translation adds the linear part times (x, y, z) to column 3:
        // after ofScale(2, 1, 1), ofTranslate(1, 0, 0) raises m[3] by 2.
        r[3] += r[0] * x + r[1] * y + r[2] * z;
    }
}

void ofTranslate(const ofVec2f& p) {
    ofTranslate(p.x, p.y, 0);
}

void ofScale(float x, float y, float z) {
    float* m = ts().current.m;
    for (int row = 0; row < 3; ++row) {
        // Each column is scaled, so earlier translations in m[3] keep their size.
        m[4 * row] *= x;
        m[4 * row + 1] *= y;
        m[4 * row + 2] *= z;
    }
}

void ofRotate(float degrees, float ax, float ay, float az) {
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    // Like GL, a rotation about no axis leaves the transform as it is.
    if (!(length > 1e-4f)) return;
    ax /= length, ay /= length, az /= length;
    const float rad = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad), k = 1 - c;
    // The axis-angle rotation, row-major as compose reads a.
    const float r[9] = {ax * ax * k + c,      ax * ay * k - az * s, ax * az * k + ay * s,
                        ay * ax * k + az * s, ay * ay * k + c,      ay * az * k - ax * s,
                        az * ax * k - ay * s, az * ay * k + ax * s, az * az * k + c};
    compose(r);
}
