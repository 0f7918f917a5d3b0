#pragma once
// Deferred drawing inside the graphics toolkit: consecutive primitives of one
// kind, with one texture (0: none) under one model-view matrix, are collected
// and sent to GL as a single glBegin/glEnd by ofGraphicsFlush. A software
// renderer pays per call, not per line. Shapes and textures use it; code
// outside the toolkit sees only ofGraphicsFlush (ofGraphics.h).
#include <vector>

#include "ofGL.h"

struct ofBatchVertex {
    float x = 0, y = 0, z = 0;  // model coordinates
    float u = 0, v = 0;         // texture coordinates, 0..1
    GLubyte r = 0, g = 0, b = 0, a = 0;
};

struct ofDrawBatch {
    GLenum mode = GL_LINES;  // GL_LINES, GL_TRIANGLES or GL_QUADS
    unsigned texture = 0;    // GL texture id, 0 for plain colour
    float matrix[16] = {};   // model-view matrix the vertices were given under
    std::vector<ofBatchVertex> vertices;
};

// The vertex list to append to; flushes first when mode, texture or the
// current model-view matrix differ from the pending batch's.
std::vector<ofBatchVertex>& ofBatchFor(GLenum mode, unsigned texture);
// True when a shape in the current colour and blend mode leaves the frame as it is.
bool ofBatchDrawsNothing();
bool ofGraphicsBatching();
// Drops what is pending without drawing it (its context is gone).
void ofBatchDiscard();
