#pragma once
// A title and message lines drawn in the top left corner with the bitmap font,
// over everything else; empty unless a developer fills it.
#include <string>
#include <vector>

#include "ofMain.h"

class DebugDisplay {
public:
    static std::string title;
    static std::vector<std::string> messages;
    static void draw();
};
