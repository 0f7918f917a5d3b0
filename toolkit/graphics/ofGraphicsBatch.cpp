#include "ofGraphicsBatch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofStop.h"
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
    bool linesLast = false;
    unsigned shortcuts = 0;
    // Decided with the first shape after a flush (the blend mode and the
    // batching switches flush when they change).
    bool keyed = false;
    Pending<ofBatchVertex> vertices;
    // Shared corners (a circle's rim, a quad's diagonal) are stored once and
    // named by index, so GL transforms each only once. Triangles (and lines,
    // when not keyed) in their runs; keyed lines and occluders on their own.
    Pending<GLuint> indices;
    Pending<GLuint> lineIndices;
    Pending<GLuint> occluderIndices;
    std::vector<Run> runs;

    unsigned key = 0;         // of the shapes appended last, 0 before the first
    GLenum lastMode = 0;      // their primitive kind; 0 after a depth clear
    std::size_t stamped = 0;  // vertices at the front that carry their key already

    bool clearColour = false, clearDepth = false;  // asked for and not yet made

    GLuint buffers[2] = {0, 0};  // vertex and index stream buffers of the context below
    unsigned bufferGeneration = 0;
    unsigned depthGeneration = ~0u;  // context the depth check below belongs to
    bool deepEnough = false;         // its depth buffer holds every key apart
    unsigned long long drawCalls = 0;
};
Batch& batch() {
    static Batch b;
    return b;
}

bool pending(const Batch& b) {
    return b.vertices.used > 0;
}

// Keys need a depth buffer that keeps 65536 levels apart (24 bits); with less
// the shapes are drawn in order.
bool depthHoldsKeys(Batch& b) {
    if (b.depthGeneration != ofGraphicsContextGeneration()) {
        b.depthGeneration = ofGraphicsContextGeneration();
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        b.deepEnough = bits >= 24;
        if (!b.deepEnough) {
            ofLogNotice() << "graphics: a depth buffer of " << bits
                          << " bits; shapes are drawn in order, one call per run";
        }
    }
    return b.deepEnough;
}

// Gives the vertices appended since the last call the key of their shape.
void stampKeys(Batch& b) {
    const float z = -float(b.key);
    ofBatchVertex* v = b.vertices.items.data();
    for (std::size_t i = b.stamped; i < b.vertices.used; ++i) v[i].z = z;
    b.stamped = b.vertices.used;
}

// Sends the pending vertices and indices to the buffers they are drawn from
// (made again for a new context). Orphaning the old storage lets GL keep
// drawing from it while the new data arrives. The index lists follow one
// another: triangles, lines, occluders.
void stream(Batch& b) {
    if (b.buffers[0] == 0 || b.bufferGeneration != ofGraphicsContextGeneration()) {
        glGenBuffers(2, b.buffers);
        b.bufferGeneration = ofGraphicsContextGeneration();
    }
    glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.used * sizeof(ofBatchVertex)),
                 b.vertices.items.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
    const Pending<GLuint>* lists[3] = {&b.indices, &b.lineIndices, &b.occluderIndices};
    std::size_t total = 0;
    for (const Pending<GLuint>* l : lists) total += l->used;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(total * sizeof(GLuint)), nullptr,
                 GL_STREAM_DRAW);
    std::size_t at = 0;
    for (const Pending<GLuint>* l : lists) {
        if (l->used == 0) continue;
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(at * sizeof(GLuint)),
                        GLsizeiptr(l->used * sizeof(GLuint)), l->items.data());
        at += l->used;
    }
}

const void* indexOffset(std::size_t first) {
    return reinterpret_cast<const void*>(first * sizeof(GLuint));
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
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ofBatchMinFilter());
    }
}

// Indices of one GL draw at most: a multiple of both triangles' 3 and lines' 2.
constexpr std::size_t drawChunk = 6 * 8192;

// Draws count indices from first in chunks, so that a program asked to end
// leaves a frame that would take seconds (a software GL, a crowded scene)
// after the chunk it is in; the frame is then not shown. The same pixels as
// one draw: the chunks go in order, with the same state.
void drawIndices(Batch& b, GLenum mode, std::size_t first, std::size_t count) {
    for (std::size_t done = 0; done < count && !ofStopRequested(); done += drawChunk) {
        const std::size_t n = std::min(drawChunk, count - done);
        glDrawElements(mode, GLsizei(n), GL_UNSIGNED_INT, indexOffset(first + done));
        ++b.drawCalls;
    }
}

void drawRuns(Batch& b) {
    unsigned bound = 0;
    for (const Run& run : b.runs) {
        if (run.texture != bound) switchTexture(bound, run.texture);
        bound = run.texture;
        drawIndices(b, run.mode, run.first, std::size_t(run.count));
    }
    switchTexture(bound, 0);
}

// Plain (untextured, fixed-function) drawing of one index list.
void drawPlain(Batch& b, GLenum mode, std::size_t first, std::size_t count) {
    drawIndices(b, mode, first, count);
}

// Occluders first, writing their keys; then the shapes in their order, each
// tested against those keys (GL_GEQUAL), so that what a later opaque picture
// hides is never shaded. With lines last, the triangles write their keys too
// and the lines follow in one draw (see ofGraphicsBatch.h).
void drawKeyed(Batch& b) {
    const std::size_t lines = b.indices.used, occluders = lines + b.lineIndices.used;
    glEnable(GL_DEPTH_TEST);
    if (b.occluderIndices.used > 0) {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_GREATER);
        drawPlain(b, GL_TRIANGLES, occluders, b.occluderIndices.used);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glDepthFunc(GL_GEQUAL);
    glDepthMask(b.linesLast ? GL_TRUE : GL_FALSE);
    // Pixels a triangle leaves as they are keep the keys below them too.
    if (b.linesLast) glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    drawRuns(b);
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    drawPlain(b, GL_LINES, lines, b.lineIndices.used);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

void makeClear(Batch& b) {
    if (!b.clearColour && !b.clearDepth) return;
    const ofColor bg = ofGetBackground();
    glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
    glClearDepth(0);
    glDepthMask(GL_TRUE);
    glClear((b.clearColour ? GL_COLOR_BUFFER_BIT : 0) | (b.clearDepth ? GL_DEPTH_BUFFER_BIT : 0));
    b.clearColour = b.clearDepth = false;
}

// The key of a shape of this kind appended now: the next one at a switch
// between lines and triangles. Past the last key, what is pending is drawn
// and the keys start again over a cleared depth buffer.
void nextKey(Batch& b, GLenum mode) {
    if (mode == b.lastMode) return;
    if (b.key == ofBatchMaxKey) {
        ofGraphicsFlush();
        b.clearDepth = true;
        b.key = 0;
    }
    b.lastMode = mode;
    ++b.key;
}

}  // namespace

ofBatchSpan ofBatchAppend(GLenum mode, unsigned texture, std::size_t vertices,
                          std::size_t indices) {
    Batch& b = batch();
    if (!b.batchingOn) ofGraphicsFlush();
    if (!pending(b)) {
        b.keyed = b.batchingOn && ofGetBlendMode() == OF_BLENDMODE_ALPHA && ofSheetAvailable() &&
                  depthHoldsKeys(b);
    }
    stampKeys(b);
    if (b.keyed) nextKey(b, mode);
    ofBatchSpan span;
    if (b.keyed && b.linesLast && mode == GL_LINES) {
        span.indices = b.lineIndices.grow(indices);
    } else {
        // Lines in runs draw from the white layer too: a switch of program at
        // every run would cost the main thread more than untextured lines save.
        if (texture == 0 && ofSheetAvailable()) texture = ofBatchSheet;
        if (b.runs.empty() || b.runs.back().mode != mode || b.runs.back().texture != texture) {
            b.runs.push_back({mode, texture, b.indices.used, 0});
        }
        b.runs.back().count += GLsizei(indices);
        span.indices = b.indices.grow(indices);
    }
    span.first = GLuint(b.vertices.used);
    span.vertices = b.vertices.grow(vertices);
    return span;
}

ofBatchVertex* ofBatchAppend(GLenum mode, unsigned texture, std::size_t count) {
    ofBatchSpan span = ofBatchAppend(mode, texture, count, count);
    for (std::size_t i = 0; i < count; ++i) span.indices[i] = span.first + GLuint(i);
    return span.vertices;
}

bool ofBatchTakesOccluders() {
    const Batch& b = batch();
    return b.keyed && b.batchingOn && ofGetColor().a == 255;
}

ofBatchSpan ofBatchAppendOccluder(std::size_t vertices, std::size_t indices) {
    Batch& b = batch();
    ofBatchSpan span;
    span.indices = b.occluderIndices.grow(indices);
    span.first = GLuint(b.vertices.used);
    span.vertices = b.vertices.grow(vertices);
    return span;
}

void ofBatchQuad(unsigned texture, const ofBatchVertex corners[4]) {
    ofBatchSpan span = ofBatchAppend(GL_TRIANGLES, texture, 4, 6);
    for (int i = 0; i < 4; ++i) span.vertices[i] = corners[i];
    const GLuint split[6] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; ++i) span.indices[i] = span.first + split[i];
}

void ofBatchClear(bool depthToo) {
    Batch& b = batch();
    // What is pending goes over the clear before this one.
    if (pending(b)) ofGraphicsFlush();
    b.clearColour = true;
    if (depthToo) {
        b.clearDepth = true;
        b.key = 0;
        b.lastMode = 0;
    }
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

void ofGraphicsSetLinesLast(bool on) {
    ofGraphicsFlush();
    batch().linesLast = on;
}

void ofGraphicsSetShortcuts(unsigned shortcuts) {
    ofGraphicsFlush();
    batch().shortcuts = shortcuts & OF_SHORTCUTS_ALL;
}

unsigned ofGraphicsShortcuts() {
    return batch().shortcuts;
}

GLint ofBatchMinFilter() {
    return (batch().shortcuts & OF_SHORTCUT_NEAREST_LEVEL) ? GL_LINEAR_MIPMAP_NEAREST
                                                           : GL_LINEAR_MIPMAP_LINEAR;
}

void ofBatchDiscard() {
    Batch& b = batch();
    b.vertices.used = 0;
    b.indices.used = 0;
    b.lineIndices.used = 0;
    b.occluderIndices.used = 0;
    b.runs.clear();
    b.stamped = 0;
}

unsigned long long ofGraphicsDrawCalls() {
    return batch().drawCalls;
}

void ofGraphicsFlush() {
    Batch& b = batch();
    if (!ofGraphicsContextReady()) {
        ofBatchDiscard();
        b.clearColour = b.clearDepth = false;
        return;
    }
    makeClear(b);
    if (!pending(b)) return;
    stampKeys(b);
    stream(b);
    const GLsizei stride = sizeof(ofBatchVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, x)));
    glTexCoordPointer(3, GL_FLOAT, stride, reinterpret_cast<void*>(offsetof(ofBatchVertex, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                   reinterpret_cast<void*>(offsetof(ofBatchVertex, r)));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Every primitive has one colour, so the colour needs no interpolation:
    // flat shading gives the same pixels and spares the rasteriser the work.
    glShadeModel(GL_FLAT);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (b.keyed) {
        drawKeyed(b);
    } else {
        drawRuns(b);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_SMOOTH);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ofBatchDiscard();
}
