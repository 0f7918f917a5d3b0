#include "ofGraphicsBatch.h"

#include <cstddef>
#include <vector>

#include "ofGraphics.h"
#include "ofTextureSheet.h"

namespace {

// Consecutive vertices drawn with one call.
struct Run {
    GLenum mode;
    unsigned texture;
    GLint first;
    GLsizei count;
};

struct Batch {
    bool batchingOn = true;
    // Both lists keep their capacity from frame to frame: once they have
    // grown to the busiest frame, drawing allocates nothing.
    std::vector<ofBatchVertex> vertices;
    std::vector<Run> runs;
    std::size_t used = 0;  // vertices pending; the list may be longer
    GLuint buffer = 0;     // the stream buffer of the context below
    unsigned bufferGeneration = 0;
    unsigned long long drawCalls = 0;
};
Batch& batch() {
    static Batch b;
    return b;
}

// The buffer the vertices are streamed through, made again for a new context.
GLuint streamBuffer() {
    Batch& b = batch();
    if (b.buffer == 0 || b.bufferGeneration != ofGraphicsContextGeneration()) {
        glGenBuffers(1, &b.buffer);
        b.bufferGeneration = ofGraphicsContextGeneration();
    }
    return b.buffer;
}

// Moves GL from drawing with texture `from` to drawing with `to` (both keys
// as in ofBatchAppend).
void switchTexture(unsigned from, unsigned to) {
    if (from == ofBatchSheet) ofSheetUnbind();
    if (from != 0 && from != ofBatchSheet) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    if (to == ofBatchSheet) ofSheetBind();
    if (to != 0 && to != ofBatchSheet) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, to);
    }
}

void drawRuns(const Batch& b) {
    unsigned bound = 0;
    for (const Run& run : b.runs) {
        if (run.texture != bound) switchTexture(bound, run.texture);
        bound = run.texture;
        glDrawArrays(run.mode, run.first, run.count);
    }
    switchTexture(bound, 0);
}

}  // namespace

ofBatchVertex* ofBatchAppend(GLenum mode, unsigned texture, std::size_t count) {
    Batch& b = batch();
    if (!b.batchingOn) ofGraphicsFlush();
    if (texture == 0 && ofSheetAvailable()) texture = ofBatchSheet;
    if (b.runs.empty() || b.runs.back().mode != mode || b.runs.back().texture != texture) {
        b.runs.push_back({mode, texture, GLint(b.used), 0});
    }
    b.runs.back().count += GLsizei(count);
    if (b.vertices.size() < b.used + count) b.vertices.resize(2 * (b.used + count));
    ofBatchVertex* out = b.vertices.data() + b.used;
    b.used += count;
    return out;
}

void ofBatchQuad(unsigned texture, const ofBatchVertex corners[4]) {
    ofBatchVertex* out = ofBatchAppend(GL_TRIANGLES, texture, 6);
    out[0] = corners[0], out[1] = corners[1], out[2] = corners[3];
    out[3] = corners[1], out[4] = corners[2], out[5] = corners[3];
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
    return batch().batchingOn;
}

void ofGraphicsSetBatching(bool on) {
    ofGraphicsFlush();
    batch().batchingOn = on;
}

void ofBatchDiscard() {
    batch().used = 0;
    batch().runs.clear();
}

unsigned long long ofGraphicsDrawCalls() {
    return batch().drawCalls;
}

void ofGraphicsFlush() {
    Batch& b = batch();
    if (b.used == 0) return;
    if (!ofGraphicsContextReady()) {
        ofBatchDiscard();
        return;
    }
    // One upload for the whole batch; orphaning the old storage lets GL keep
    // drawing from it while the new vertices arrive.
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.used * sizeof(ofBatchVertex)), b.vertices.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(ofBatchVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, x)));
    glTexCoordPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                   reinterpret_cast<void*>(offsetof(ofBatchVertex, r)));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    drawRuns(b);
    b.drawCalls += b.runs.size();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ofBatchDiscard();
}
