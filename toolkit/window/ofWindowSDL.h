#pragma once
// The SDL side shared by the window loop and the test context: whether a
// display exists and opening a window with an OpenGL 2.1 compatibility context.
#include <SDL.h>

#include <string>

struct ofSDLWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// False with the reason when SDL has no display to open a window on.
bool ofSDLHasDisplay(std::string& reason);
// After SDL video has started: false with the reason when SDL fell back to a
// driver that shows no window (DISPLAY names no server) and no driver was
// chosen on purpose with SDL_VIDEODRIVER.
bool ofSDLShowsWindows(std::string& reason);
// Starts SDL video. False with the reason when it cannot start, and when it
// fell back to a driver that shows no window (then video is left started on
// that driver). A named display that fails to answer is asked again a few
// times first.
bool ofSDLStartVideo(std::string& reason);
// Opens a window (flags besides SDL_WINDOW_OPENGL) and makes its context current,
// trying 4x multisampling first when asked. Returns an empty window on failure
// and puts SDL's error in error.
ofSDLWindow ofSDLOpenWindow(const char* title, int w, int h, Uint32 flags, bool multisample,
                            std::string& error);
// The same at desktop position (x, y); SDL_WINDOWPOS_CENTERED centres.
ofSDLWindow ofSDLOpenWindow(const char* title, int x, int y, int w, int h, Uint32 flags,
                            bool multisample, std::string& error);
void ofSDLCloseWindow(ofSDLWindow& win);

// From a raw window-system event (SDL_SYSWMEVENT): true with the time the
// window system gave it, ms of its own clock, when it is a key press.
bool ofSDLRawKeyPressMillis(const SDL_SysWMmsg* msg, double& millis);
// Sets the title, UTF-8, as the desktop shows it: SDL converts it through the
// process's locale, which in the "C" locale drops any title that is not ASCII.
void ofSDLSetTitle(SDL_Window* window, const char* title);

// Whether windows get 4x multisampling and smoothed lines. ORBILOOM_MULTISAMPLE
// set to 1 or 0 decides; otherwise yes, unless the GL renders in software
// (llvmpipe, softpipe, swrast), which a hidden probe window finds out once.
// Needs SDL video started.
bool ofSDLWantSmoothing();
// True when the current context's GL_RENDERER names a software rasteriser.
bool ofSDLSoftwareRenderer();
