#pragma once
// Deferred drawing inside the graphics toolkit. Shapes, textures and text are
// turned into independent lines and triangles whose vertices are moved by the
// current transform as they arrive, then kept in one vertex array with the
// indices that make the primitives. ofGraphicsFlush streams both to GL once.
//
// Shapes are drawn from the picture sheet (ofTextureSheet.h), plain ones from
// its white layer; lines drawn last are untextured. Each run of one
// primitive kind and texture is drawn with one call, in the order the shapes
// came. Under alpha blending with the sheet, every vertex also carries a
// depth key, which advances at each switch between lines and triangles: a
// depth-only pass of occluders (shapes inside pictures drawn opaque) goes
// first, and every run is tested against their keys (GL_GEQUAL), so that what
// a later opaque picture hides is never shaded and the pixels stay those of
// painter's order.
//
// With lines last (ofGraphicsSetLinesLast), the triangle runs write their
// keys where their alpha is above 0 and all lines follow in one draw
// (GL_GREATER, writing nothing): a line shows over what came before it and
// under what came after it, except under a later triangle's partly
// transparent pixels, which hide it instead of blending over it.
// Code outside the toolkit sees only ofGraphicsFlush, the switches and the
// counters (ofGraphics.h).
#include <cstddef>

#include "ofGL.h"
#include "ofGraphics.h"
#include "ofTransform.h"

struct ofBatchVertex {
    float x = 0, y = 0, z = 0;  // window pixels, already transformed; z becomes the depth key
    float u = 0, v = 0;         // texture coordinates, 0..1
    float layer = 0;            // of the picture sheet; 0 is white
    GLubyte r = 0, g = 0, b = 0, a = 0;
};

// The texture key of vertices on the picture sheet (ofTextureSheet.h).
constexpr unsigned ofBatchSheet = ~0u;

// Room for one shape at the end of the pending primitives of this kind
// (GL_LINES or GL_TRIANGLES) and texture (a GL texture id, ofBatchSheet, or
// 0 for none: plain shapes draw from the sheet's white layer where there is
// a sheet; lines drawn last are always plain). While batching is off, what is pending
// is drawn first, so every shape becomes its own draw. The shape fills in its
// vertices and the indices that make its primitives of them (first + its own
// vertex number). Valid until the next call.
struct ofBatchSpan {
    ofBatchVertex* vertices;
    GLuint* indices;
    GLuint first;  // index of vertices[0]
};
ofBatchSpan ofBatchAppend(GLenum mode, unsigned texture, std::size_t vertices, std::size_t indices);
// The same for count vertices taken in order.
ofBatchVertex* ofBatchAppend(GLenum mode, unsigned texture, std::size_t count);

// True when the triangles appended last may get an occluder: the batch is
// depth-keyed and the current colour opaque.
bool ofBatchTakesOccluders();
// Room for an occluder of the triangles appended last: a depth-only shape
// (position only) lying wholly where they come out fully opaque, so that
// nothing drawn before them there is ever shaded. Only while
// ofBatchTakesOccluders() is true.
ofBatchSpan ofBatchAppendOccluder(std::size_t vertices, std::size_t indices);

// Depth keys run from 1 to ofBatchMaxKey; the projection maps the vertex z
// -key to the depth key / ofBatchKeyRange, exactly.
constexpr unsigned ofBatchMaxKey = 65535;
constexpr double ofBatchKeyRange = 65536;

// Makes the vertices of one shape: model points under the transform and in
// the colour current when the pen was made.
struct ofBatchPen {
    const ofAffine& transform = ofTransformCurrent();
    const ofColor color = ofGetColor();

    ofBatchVertex at(float x, float y, float z = 0) const {
        ofBatchVertex v;
        transform.apply(x, y, z, v.x, v.y, v.z);
        v.r = GLubyte(color.r), v.g = GLubyte(color.g), v.b = GLubyte(color.b);
        v.a = GLubyte(color.a);
        return v;
    }
    ofBatchVertex textured(float x, float y, float u, float v, float layer) const {
        ofBatchVertex out = at(x, y);
        out.u = u, out.v = v, out.layer = layer;
        return out;
    }
};

// A quad (corners in order around it) as the two triangles GL splits it
// into, (0, 1, 3) and (1, 2, 3), so that it covers the very pixels a GL quad
// would, and joins the run of triangles around it.
void ofBatchQuad(unsigned texture, const ofBatchVertex corners[4]);

// Clears the frame before anything drawn after this call: its colour to the
// background colour as it is when the clear is made, and the depth keys too
// when asked. Nothing is cleared at once; a clear that nothing was drawn over
// yet becomes part of this one, so a frame that sets its background first is
// cleared once.
void ofBatchClear(bool depthToo);
// True when a shape in the current colour and blend mode leaves the frame as it is.
bool ofBatchDrawsNothing();
bool ofGraphicsBatching();
// How pictures are sampled below their size, as the shortcuts say
// (GL_LINEAR_MIPMAP_NEAREST or GL_LINEAR_MIPMAP_LINEAR).
GLint ofBatchMinFilter();
// Drops what is pending without drawing it (its context is gone).
void ofBatchDiscard();
