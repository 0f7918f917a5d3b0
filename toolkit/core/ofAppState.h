#pragma once
// The toolkit's clock, window size, frame rate and pointer position. The window
// loop keeps them current; tests set them directly so that scene code runs
// without a real window or clock.

// Milliseconds since program start (or the value a test has set). Any thread.
long long ofGetElapsedTimeMillis();
// The same clock unrounded, in fractional milliseconds: ofGetElapsedTimeMillis()
// is its integer part. Any thread (the audio clock reads it in the callback).
double ofGetElapsedTimeMillisPrecise();
int ofGetWidth();   // window points: the unit of drawing and mouse coordinates
int ofGetHeight();  // window points
// The drawable in real pixels: the window size times the screen's pixel
// density (2 on most high-density screens, 1 elsewhere).
int ofGetPixelWidth();
int ofGetPixelHeight();
float ofGetPixelDensity();     // pixels per window point, 1 while the window has no size
float ofGetFrameRate();        // measured frames per second; 0 before the first frames
float ofGetTargetFrameRate();  // the rate set with ofSetFrameRate, 60 by default
int ofGetMouseX();
int ofGetMouseY();

// Modifier keys held at the latest key event, as a set of these bits.
enum ofKeyModifier { OF_KEY_MOD_SHIFT = 1, OF_KEY_MOD_CONTROL = 2, OF_KEY_MOD_ALT = 4 };
int ofGetKeyModifiers();
// True while the key press being handled was made by the keyboard's
// auto-repeat of a held key, not by a new press.
bool ofKeyIsRepeat();
// When the latest key event was made, in ms of the input system's own steady
// clock (the X server's under X11): for intervals between presses, which the
// frame loop, delivering input once a frame, would round to whole frames.
double ofGetKeyEventMillis();

// Written by the window loop.
void ofSetFrameRate(int fps);
// Sets the size in points and, until ofAppStateSetPixelSize says otherwise,
// the same size in pixels.
void ofAppStateSetWindowSize(int w, int h);
void ofAppStateSetPixelSize(int w, int h);
void ofAppStateSetMeasuredFrameRate(float fps);
void ofAppStateSetMouse(int x, int y);
void ofAppStateSetKeyModifiers(int modifiers);
void ofAppStateSetKeyRepeat(bool repeat);
void ofAppStateSetKeyEventMillis(double ms);

// Test support and offline rendering: a manual clock that only moves when told
// to. Main thread.
void ofTestSetElapsedTimeMillis(long long ms);
void ofTestSetElapsedTimeMillisPrecise(double ms);
void ofTestAdvanceMillis(long long ms);
void ofTestUseRealClock();
