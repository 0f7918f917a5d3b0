#pragma once
// The application base class: the window loop calls these between frames and
// once per frame (update, then draw), all on the main thread.
// Mouse buttons: 0 left, 1 middle, 2 right. Coordinates are window pixels.
#include <string>
#include <vector>

#include "ofVectors.h"

// Files dropped onto the window together, as one event.
struct ofDragInfo {
    std::vector<std::string> files;  // full paths, in the order the desktop sent them
    ofVec2f position;                // window px: the pointer when the drop ended
};

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;
    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}
    virtual void windowResized(int /*w*/, int /*h*/) {}
    virtual void keyPressed(int /*key*/) {}
    virtual void keyReleased(int /*key*/) {}
    // Typed text (UTF-8, one or more characters), only while text input is on
    // (ofStartTextInput); the key presses that made it are reported as well.
    virtual void textInput(const std::string& /*utf8*/) {}
    virtual void mouseMoved(int /*x*/, int /*y*/) {}
    virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void dragEvent(ofDragInfo /*dragInfo*/) {}
};
