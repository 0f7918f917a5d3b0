#pragma once
// The help picture shown over the canvas at start: how to play, with small
// diagrams of a sphere and its ball, the ring selector and the border band.
// It is drawn at the window height, so its lowest strip stays visible at the
// top of the window after it slides away and carries a short reminder.
#include <string>

constexpr int kHelpWidth = 1600;  // units
constexpr int kHelpHeight = 900;  // units
constexpr float kHelpScale = 2;   // px per unit: sharp on large and high-density windows

// fontDir holds DejaVuSans.ttf and DejaVuSans-Bold.ttf; false on failure.
bool writeHelpPicture(const std::string& path, const std::string& fontDir);
