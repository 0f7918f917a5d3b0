#include "ofGraphicsBatch.h"

#include <cstddef>
#include <vector>

#include "ofGraphics.h"
#include "ofTextureSheet.h"

namespace {

// Consecutive indices drawn with one call.
struct Run {
    GLenum mode;
    unsigned texture;
    std::size_t first;
    GLsizei count;
};

// A growing list that keeps its capacity: once it has grown to the busiest
// frame, drawing allocates nothing.
template <class T>
struct Pending {
    std::vector<T> items;
    std::size_t used = 0;  // items pending; the list may be longer

    T* grow(std::size_t count) {
        if (items.size() < used + count) items.resize(2 * (used + count));
        T* out = items.data() + used;
        used += count;
        return out;
    }
};

struct Batch {
    bool batchingOn = true;
    Pending<ofBatchVertex> vertices;
    // Shared corners (a circle's rim, a quad's diagonal) are stored once and
    // named by index, so GL transforms each only once.
    Pending<GLuint> indices;
    std::vector<Run> runs;
    GLuint buffers[2] = {0, 0};  // vertex and index stream buffers of the context below
    unsigned bufferGeneration = 0;
    unsigned long long drawCalls = 0;
};
Batch& batch() {
    static Batch b;
    return b;
}

// Sends the pending vertices and indices to the buffers they are drawn from
// (made again for a new context). Orphaning the old storage lets GL keep
// drawing from it while the new data arrives.
void stream(Batch& b) {
    if (b.buffers[0] == 0 || b.bufferGeneration != ofGraphicsContextGeneration()) {
        glGenBuffers(2, b.buffers);
        b.bufferGeneration = ofGraphicsContextGeneration();
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.used * sizeof(ofBatchVertex)),
                 b.vertices.items.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.used * sizeof(GLuint)),
                 b.indices.items.data(), GL_STREAM_DRAW);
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
        glDrawElements(run.mode, run.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.first * sizeof(GLuint)));
    }
    switchTexture(bound, 0);
}

}  // namespace

ofBatchSpan ofBatchAppend(GLenum mode, unsigned texture, std::size_t vertices,
                          std::size_t indices) {
    Batch& b = batch();
    if (!b.batchingOn) ofGraphicsFlush();
    if (texture == 0 && ofSheetAvailable()) texture = ofBatchSheet;
    if (b.runs.empty() || b.runs.back().mode != mode || b.runs.back().texture != texture) {
        b.runs.push_back({mode, texture, b.indices.used, 0});
    }
    b.runs.back().count += GLsizei(indices);
    ofBatchSpan span;
    span.first = GLuint(b.vertices.used);
    span.vertices = b.vertices.grow(vertices);
    span.indices = b.indices.grow(indices);
    return span;
}

ofBatchVertex* ofBatchAppend(GLenum mode, unsigned texture, std::size_t count) {
    ofBatchSpan span = ofBatchAppend(mode, texture, count, count);
    for (std::size_t i = 0; i < count; ++i) span.indices[i] = span.first + GLuint(i);
    return span.vertices;
}

void ofBatchQuad(unsigned texture, const ofBatchVertex corners[4]) {
    ofBatchSpan span = ofBatchAppend(GL_TRIANGLES, texture, 4, 6);
    for (int i = 0; i < 4; ++i) span.vertices[i] = corners[i];
    const GLuint split[6] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) span.indices[i] = span.first + split[i];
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
    batch().vertices.used = 0;
    batch().indices.used = 0;
    batch().runs.clear();
}

unsigned long long ofGraphicsDrawCalls() {
    return batch().drawCalls;
}

void ofGraphicsFlush() {
    Batch& b = batch();
    if (b.runs.empty()) return;
    if (!ofGraphicsContextReady()) {
        ofBatchDiscard();
        return;
    }
    stream(b);
    const GLsizei stride = sizeof(ofBatchVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, x)));
    glTexCoordPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                   reinterpret_cast<void*>(offsetof(ofBatchVertex, r)));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Every primitive has one colour, so the colour needs no interpolation:
    // flat shading gives the same pixels and spares the rasteriser the work.
    glShadeModel(GL_FLAT);
    drawRuns(b);
    glShadeModel(GL_SMOOTH);
    b.drawCalls += b.runs.size();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ofBatchDiscard();
}
