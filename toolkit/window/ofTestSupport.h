#pragma once
// Offscreen rendering for tests: a hidden window with a GL context of the given
// size, set up exactly like a frame of the loop (pixel projection, y down,
// alpha blending), and read-back of what was drawn.
#include <string>
#include <vector>

// False (with a log line) when no GL context can be made.
bool ofTestCreateContext(int w, int h);
// The same with 4x multisampling asked for (benchmarks of its cost); line
// smoothing follows the window's rule for the renderer either way.
bool ofTestCreateContext(int w, int h, bool multisample);
void ofTestDestroyContext();
// Clears to the background colour and resets the matrices, like a new frame.
void ofTestBeginFrame();
// RGBA bytes, rows from the top of the window down.
std::vector<unsigned char> ofTestReadPixels();

// Window input for the loop of ofRunApp, as if it came from the display; the
// loop delivers it at the start of its next frame. Buttons 0 left, 1 middle,
// 2 right; keys as keyPressed reports them; wheel steps signed, y vertical.
void ofTestQueueMouseMotion(int x, int y);
void ofTestQueueMouseButton(int x, int y, int button, bool pressed);
// modifiers: OF_KEY_MOD_* bits; repeat: a press the keyboard's auto-repeat made.
void ofTestQueueKey(int key, bool pressed, int modifiers = 0, bool repeat = false);
// Typed text as the window's text input delivers it (UTF-8, under 32 bytes).
void ofTestQueueText(const std::string& utf8);
void ofTestQueueWheel(int x, int y);
void ofTestQueueWheel(float x, float y);  // in notches, with fractions
void ofTestQueueWindowResize(int w, int h);
void ofTestQueueWindowClose();  // the close button of the window's frame
// Files dropped onto the window together, as the desktop sends them.
void ofTestQueueDrop(const std::vector<std::string>& files);
