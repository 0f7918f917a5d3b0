#pragma once
// 2D drawing in window pixels (origin top left, y down) under the toolkit's
// own transform: colour and fill state, shapes, blend modes, bitmap text.
// Every drawing call is a no-op while no GL context is current, so scene code
// can run in tests without a window.
#include <string>

#include "ofGL.h"
#include "ofVectors.h"

struct ofColor {
    int r = 255, g = 255, b = 255, a = 255;  // 0..255 each
};

enum ofBlendMode {
    OF_BLENDMODE_DISABLED = 0,
    OF_BLENDMODE_ALPHA = 1,
    OF_BLENDMODE_ADD = 2,
    OF_BLENDMODE_SUBTRACT = 3,
    OF_BLENDMODE_MULTIPLY = 4,
    OF_BLENDMODE_SCREEN = 5,  // result = src * (1 - dst) + dst
};

// Clears the frame to this colour before anything drawn after this call, and
// at the start of every frame (a frame that sets its background before
// drawing is cleared once).
void ofBackground(int r, int g, int b, int a = 255);
ofColor ofGetBackground();

void ofSetColor(int r, int g, int b, int a = 255);
void ofSetColor(int gray);
ofColor ofGetColor();  // the current drawing colour
void ofFill();
void ofNoFill();
bool ofGetFill();  // true while shapes are filled

void ofSetCircleResolution(int segments);
int ofGetCircleResolution();
void ofCircle(float x, float y, float radius);
void ofCircle(float x, float y, float z, float radius);
void ofCircle(const ofVec2f& c, float radius);
void ofLine(float x1, float y1, float x2, float y2);
void ofLine(float x1, float y1, float z1, float x2, float y2, float z2);
void ofLine(const ofVec2f& a, const ofVec2f& b);
void ofRect(float x, float y, float w, float h);
void ofRect(const ofRectangle& r);
void ofBeginShape();
void ofVertex(float x, float y);
void ofVertex(const ofVec2f& p);
void ofEndShape(bool close = false);

// The transform that shapes, textures and text are drawn under, kept by the
// toolkit (not GL's matrix): each call changes it as the GL call of the same
// kind would, the new step acting first. It is the identity at the start of
// every frame. Changing it never interrupts a batch.
void ofPushMatrix();
void ofPopMatrix();  // without a matching push: one log line, no change
void ofTranslate(float x, float y, float z = 0);
void ofTranslate(const ofVec2f& p);
void ofRotate(float degrees, float ax = 0, float ay = 0, float az = 1);  // about the axis
void ofScale(float x, float y, float z = 1);

void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofEnableBlendMode(ofBlendMode mode);
void ofEnableBlendMode(int mode);
ofBlendMode ofGetBlendMode();
void ofEnableSmoothing();
void ofDisableSmoothing();
// Set by the window: when false, smoothing stays a recorded wish and GL draws
// aliased lines (software renderers, where it is slow).
void ofGraphicsAllowSmoothing(bool allowed);

// Set by the window and the test context: drawing calls act only while true.
void ofGraphicsSetContextReady(bool ready);
bool ofGraphicsContextReady();
// Counts contexts made ready; textures upload again when it changes.
unsigned ofGraphicsContextGeneration();
// Shapes and textures are collected and sent to GL in batches; this sends
// what is pending. The toolkit flushes before any state change, clear, read-back
// and buffer swap; call it before using GL directly to draw or read pixels.
void ofGraphicsFlush();
// Batching is on from the start; off, every shape is its own GL draw (for
// comparing the two).
void ofGraphicsSetBatching(bool on);
// Off from the start. On, all lines of a batch are drawn in one call after
// its triangles, ordered by depth keys: fewer draws, but a line under a later
// partly transparent pixel is hidden instead of showing through, so pixels at
// such edges differ from painter's order.
void ofGraphicsSetLinesLast(bool on);
// Ways to draw for less work that change the picture a little (the scene's
// pixel test measures each against the frame drawn without, as a person sees
// it); off from the start. Changing them flushes what is pending.
enum ofDrawingShortcut : unsigned {
    // A picture drawn below its size reads only the smaller level nearest
    // its size, not a blend of the two around it: half the texel reads, but
    // at sizes half way between two levels a soft edge moves by a pixel.
    OF_SHORTCUT_NEAREST_LEVEL = 1u << 0,
    OF_SHORTCUTS_ALL = OF_SHORTCUT_NEAREST_LEVEL,
};
void ofGraphicsSetShortcuts(unsigned shortcuts);  // a mask of ofDrawingShortcut
unsigned ofGraphicsShortcuts();
// GL draw calls made by the toolkit since the program started.
unsigned long long ofGraphicsDrawCalls();
// The viewport over the whole drawable (ofGetPixelWidth/Height) and the
// projection in window points (origin top left, y down) for the current
// window size.
void ofSetupScreen();
// Start of a frame: the screen set up, cleared to the background colour, and
// the transform back to the identity.
void ofGraphicsBeginFrame();

// Small built-in bitmap font; (x, y) is the top left of the first line.
void ofDrawBitmapString(const std::string& text, float x, float y);
