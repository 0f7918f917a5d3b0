#pragma once
// Internal to the graphics library: the model transform kept on the CPU,
// which ofPushMatrix, ofTranslate and the others of ofGraphics.h change and
// the batch applies to every vertex as it arrives.

// An affine map of 3D points: rows (m[0] m[1] m[2] | m[3]) for x, then y, then z.
struct ofAffine {
    float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    void apply(float x, float y, float z, float& ox, float& oy, float& oz) const {
        ox = m[0] * x + m[1] * y + m[2] * z + m[3];
        oy = m[4] * x + m[5] * y + m[6] * z + m[7];
        oz = m[8] * x + m[9] * y + m[10] * z + m[11];
    }
};

const ofAffine& ofTransformCurrent();
// Back to the identity with an empty stack (the start of a frame).
void ofTransformReset();
