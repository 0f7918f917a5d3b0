#pragma once
// The toolkit's clock, window size, frame rate and pointer position. The window
// loop keeps them current; tests set them directly so that scene code runs
// without a real window or clock.

// Milliseconds since program start (or the value a test has set).
long long ofGetElapsedTimeMillis();
int ofGetWidth();
int ofGetHeight();
float ofGetFrameRate();        // measured frames per second; 0 before the first frames
float ofGetTargetFrameRate();  // the rate set with ofSetFrameRate, 60 by default
int ofGetMouseX();
int ofGetMouseY();

// Written by the window loop.
void ofSetFrameRate(int fps);
void ofAppStateSetWindowSize(int w, int h);
void ofAppStateSetMeasuredFrameRate(float fps);
void ofAppStateSetMouse(int x, int y);

// Test support: a manual clock that only moves when told to.
void ofTestSetElapsedTimeMillis(long long ms);
void ofTestAdvanceMillis(long long ms);
void ofTestUseRealClock();
