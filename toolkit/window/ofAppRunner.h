#pragma once
// Opening the one window and running the frame loop.
//
//   ofAppGlutWindow window;
//   ofSetupOpenGL(&window, 1280, 720, OF_WINDOW);  // no display: one log line, then exit
//   return ofRunApp(new testApp());                // owns and finally deletes the app
//
// The loop paces frames to ofSetFrameRate (not vsync), delivers input, runs the
// update event (scroll wheel) and ends on window close, SIGINT or SIGTERM; then
// it calls exit(), deletes the application and shuts the sound system down. A
// close or signal during setup() is seen by ofStopRequested (ofStop.h), so that
// long loads can give up; no frame runs then.
#include <string>

#include "ofAppState.h"
#include "ofBaseApp.h"
#include "ofEvent.h"
#include "ofVectors.h"

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

// keyPressed and keyReleased report SDL key codes: characters as themselves
// (OF_KEY_RETURN 13, OF_KEY_ESC 27), other keys with bit 30 set.
enum ofKey {
    OF_KEY_BACKSPACE = 8,
    OF_KEY_RETURN = 13,
    OF_KEY_ESC = 27,
    OF_KEY_DELETE = 127,
    OF_KEY_F1 = 0x4000003A,
    OF_KEY_F11 = 0x40000044,
    OF_KEY_HOME = 0x4000004A,
    OF_KEY_PAGE_UP = 0x4000004B,
    OF_KEY_END = 0x4000004D,
    OF_KEY_PAGE_DOWN = 0x4000004E,
    OF_KEY_DOWN = 0x40000051,
    OF_KEY_UP = 0x40000052,
    OF_KEY_KP_MINUS = 0x40000056,
    OF_KEY_KP_PLUS = 0x40000057,
    OF_KEY_KP_ENTER = 0x40000058,
    OF_KEY_LEFT_SHIFT = 0x400000E1,
};

// Window settings object; the window itself is made by ofSetupOpenGL.
class ofAppGlutWindow {
public:
    const char* title = "Orbiloom";
    int minWidth = 0, minHeight = 0;  // window points the window manager keeps; 0 = none
    bool placed = false;              // open at (x, y) rather than centred
    int x = 0, y = 0;                 // desktop position of the top left corner, points
};

// Opens the window: w x h window points (drawn at the screen's full pixel
// density), resizable, at OF_WINDOW or OF_FULLSCREEN, fitted to the usable
// area of its screen. In fullscreen, w x h and the position are what the
// window gets back when it leaves fullscreen.
void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, int mode);
int ofRunApp(ofBaseApp* app);
void ofExit();  // asks the loop to end after the current frame

// The window's mode and place; each does nothing without a window.
int ofGetWindowMode();  // OF_WINDOW or OF_FULLSCREEN
void ofSetFullscreen(bool fullscreen);
void ofToggleFullscreen();
// Position (desktop points) and size (window points) of the window when not in
// fullscreen: its present ones, or those it gets back on leaving fullscreen.
ofRectangle ofGetWindowedRect();
// The title bar's text (UTF-8); without a window nothing, or "".
void ofSetWindowTitle(const std::string& title);
std::string ofGetWindowTitle();
// Typed text reaches the application's textInput only between these; off when
// the window opens, so that no input method pops up over the canvas.
void ofStartTextInput();
void ofStopTextInput();

// A window rectangle (x, y, width, height in desktop points) fitted into a
// screen's usable area (without its panels): no larger than the area, but not
// below minW x minH, and moved wholly inside it, or to its top left corner
// where it cannot fit. The window opens fitted, and leaves fullscreen fitted.
ofRectangle ofFitWindowToArea(const ofRectangle& window, const ofRectangle& area, int minW,
                              int minH);

// Events every frame; the scroll source listens to update.
struct ofCoreEvents {
    ofEvent<ofEventArgs> update;
};
ofCoreEvents& ofEvents();
