#pragma once
// The window's size, place and fullscreen state between runs, kept in a small
// file (window.xml) beside the scene file (never in it): read before the
// window opens, written with every save of the scene. A missing file gives a
// centred 1280 x 720 window; a damaged one is ignored with a log line.
#include <string>

#include "ofMain.h"

class WindowSettings {
public:
    static constexpr int defaultWidth = 1280, defaultHeight = 720;  // window points
    // The help picture and the open selector still fit.
    static constexpr int minWidth = 640, minHeight = 360;
    static constexpr int maxSide = 16384;  // larger is no screen we could draw on

    bool placed = false;  // x and y are known; otherwise the window is centred
    int x = 0, y = 0;     // desktop points, top left corner
    int width = defaultWidth, height = defaultHeight;  // window points, when not fullscreen
    bool fullscreen = false;

    // False, with the defaults kept, when the file is missing or damaged.
    // Removes what interrupted saves left beside the file first.
    bool load();
    bool save() const;  // false with a log line when the file cannot be written
    // The open window's settings; the defaults without a window.
    static WindowSettings current();
    // What ofSetupOpenGL needs besides the size and mode.
    void applyTo(ofAppGlutWindow& window) const;

    std::string toText() const;
    // False when the text is not settings this program wrote or could use.
    bool fromText(const std::string& text);
};
