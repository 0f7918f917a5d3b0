#include "ofGraphicsBatch.h"

#include <cstring>

#include "ofGraphics.h"

namespace {
bool batchingOn = true;
ofDrawBatch& batch() {
    static ofDrawBatch b;
    return b;
}
}  // namespace

std::vector<ofBatchVertex>& ofBatchFor(GLenum mode, unsigned texture) {
    ofDrawBatch& b = batch();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    bool sameMatrix = true;
    for (int i = 0; i < 16 && sameMatrix; ++i) sameMatrix = m[i] == b.matrix[i];
    if (b.vertices.empty() || b.mode != mode || b.texture != texture || !sameMatrix) {
        ofGraphicsFlush();
        b.mode = mode;
        b.texture = texture;
        std::memcpy(b.matrix, m, sizeof(m));
    }
    return b.vertices;
}

// Under these modes a source alpha of 0 leaves every channel of the frame as
// it was, so the shape can be left out without changing a pixel.
bool ofBatchDrawsNothing() {
    ofBlendMode mode = ofGetBlendMode();
    bool alphaScaled =
        mode == OF_BLENDMODE_ALPHA || mode == OF_BLENDMODE_ADD || mode == OF_BLENDMODE_SUBTRACT;
    return alphaScaled && ofGetColor().a == 0;
}

bool ofGraphicsBatching() {
    return batchingOn;
}

void ofGraphicsSetBatching(bool on) {
    ofGraphicsFlush();
    batchingOn = on;
}

void ofBatchDiscard() {
    batch().vertices.clear();
}

void ofGraphicsFlush() {
    ofDrawBatch& b = batch();
    if (b.vertices.empty()) return;
    if (!ofGraphicsContextReady()) {
        b.vertices.clear();
        return;
    }
    // The primitives were added under the matrix of that moment; the caller
    // may have moved on since.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    bool moved = std::memcmp(m, b.matrix, sizeof(m)) != 0;
    if (moved) {
        glPushMatrix();
        glLoadMatrixf(b.matrix);
    }
    if (b.texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glBegin(b.mode);
    for (const ofBatchVertex& v : b.vertices) {
        glColor4ub(v.r, v.g, v.b, v.a);
        if (b.texture != 0) glTexCoord2f(v.u, v.v);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    if (b.texture != 0) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (moved) glPopMatrix();
    b.vertices.clear();
}
