#pragma once
// Internal to the graphics library: one GL array texture whose layers hold the
// pictures, so that shapes with different pictures (and plain shapes, which
// sample the all-white layer 0) are drawn in one run without a texture switch.
// Every layer is S x S texels, S the largest member side. A member keeps its
// own smaller levels and edge clamping: each level of its layer is the
// member's level at the top left, its edge texels repeated over the rest, so
// a member samples exactly as it would as a texture of its own. Needs
// GLSL 1.20 with GL_EXT_texture_array; without them nothing joins and
// pictures stay textures of their own.
#include "ofGL.h"

class ofTexture;

// True (and the sheet made ready) when this GL can draw from the sheet.
bool ofSheetAvailable();
// The texture joins the sheet, or its pixels are sent again after a change:
// its layer, or -1 when it cannot join (not RGBA, a side not a power of two,
// or larger than the renderer allows). Flushes pending drawing first.
int ofSheetPut(const ofTexture& texture);
// Texels of every layer's full level: a member's texture coordinates are
// scaled by its size over this.
int ofSheetSide();
// The texture leaves the sheet (its layer is reused).
void ofSheetRemove(const ofTexture& texture);
// Binds the sheet and the program that draws from it; ofSheetUnbind goes
// back to fixed-function drawing.
void ofSheetBind();
void ofSheetUnbind();
