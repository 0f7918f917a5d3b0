#pragma once
// Offscreen rendering for tests: a hidden window with a GL context of the given
// size, set up exactly like a frame of the loop (pixel projection, y down,
// alpha blending), and read-back of what was drawn.
#include <vector>

// False (with a log line) when no GL context can be made.
bool ofTestCreateContext(int w, int h);
void ofTestDestroyContext();
// Clears to the background colour and resets the matrices, like a new frame.
void ofTestBeginFrame();
// RGBA bytes, rows from the top of the window down.
std::vector<unsigned char> ofTestReadPixels();
