#pragma once
// The two sphere pictures: the glossy outside of a sphere (also every ball's
// image) and the lighter inside disc seen when zoomed in. Both are square
// RGBA with the rim at 1/1.23 of the half side, since the instrument draws
// them in a square of half side 1.23 x the sphere radius.
#include <string>
#include <vector>

constexpr float kRimFraction = 1.0f / 1.23f;  // rim radius / half side

// size x size x 4 bytes, straight alpha, rows top first.
std::vector<unsigned char> makeSphereOutside(int size);
std::vector<unsigned char> makeSphereInside(int size);

bool writePngRgba(const std::string& path, int width, int height,
                  const std::vector<unsigned char>& rgba);
