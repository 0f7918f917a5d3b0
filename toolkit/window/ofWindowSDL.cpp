#include "ofWindowSDL.h"

#include <cstdlib>
#include <cstring>

#include "ofGL.h"
#include "ofLog.h"

namespace {
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

ofSDLWindow tryOpen(const char* title, int x, int y, int w, int h, Uint32 flags, int samples) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    // The drawing's depth keys (ofGraphicsBatch.h) need 16 bits kept apart.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    ofSDLWindow win;
    win.window = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (win.window == nullptr) return win;
    win.context = SDL_GL_CreateContext(win.window);
    if (win.context == nullptr) {
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
        return win;
    }
    return win;
}
}  // namespace

bool ofSDLHasDisplay(std::string& reason) {
    // An explicitly chosen driver (offscreen, a test's choice) needs no display server.
    if (envSet("SDL_VIDEODRIVER") || envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")) return true;
    reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

bool ofSDLShowsWindows(std::string& reason) {
    if (envSet("SDL_VIDEODRIVER")) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr &&
        (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)) {
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    reason = std::string("no display server answers at ") +
             (envSet("DISPLAY") ? std::string("DISPLAY=") + display
                                : std::string("WAYLAND_DISPLAY=") + (wayland ? wayland : "")) +
             "; SDL fell back to its \"" + (driver ? driver : "none") +
             "\" driver (set SDL_VIDEODRIVER to run without a display on purpose)";
    return false;
}

// SDL falls back to a driver that shows no window whenever its display
// driver fails to start, and an X server that is alive does turn a connection
// away now and then (about one start in forty under Xvfb). A display that
// stays silent over five tries spread over 0.6 s is absent.
bool ofSDLStartVideo(std::string& reason) {
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        if (ofSDLShowsWindows(reason)) return true;
        if (attempt == tries) return false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(20u << attempt);
    }
}

ofSDLWindow ofSDLOpenWindow(const char* title, int w, int h, Uint32 flags, bool multisample,
                            std::string& error) {
    return ofSDLOpenWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags,
                           multisample, error);
}

ofSDLWindow ofSDLOpenWindow(const char* title, int x, int y, int w, int h, Uint32 flags,
                            bool multisample, std::string& error) {
    ofSDLWindow win;
    if (multisample) win = tryOpen(title, x, y, w, h, flags, 4);
    // Smoothing is a nicety: a context without multisampling is still a window.
    if (win.window == nullptr) win = tryOpen(title, x, y, w, h, flags, 0);
    if (win.window == nullptr) error = SDL_GetError();
    return win;
}

void ofSDLCloseWindow(ofSDLWindow& win) {
    if (win.context != nullptr) SDL_GL_DeleteContext(win.context);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win = ofSDLWindow();
}

bool ofSDLSoftwareRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr) return false;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (std::strstr(renderer, name) != nullptr) return true;
    }
    return false;
}

// On a software rasteriser 4x multisampling keeps and resolves four samples a
// pixel and smoothed lines take a slower path: a scene of many balls then
// falls far below 60 frames per second. Aliased edges are the lesser loss.
bool ofSDLWantSmoothing() {
    const char* force = std::getenv("ORBILOOM_MULTISAMPLE");
    if (force != nullptr && (force[0] == '0' || force[0] == '1') && force[1] == '\0') {
        return force[0] == '1';
    }
    static int probed = -1;
    if (probed < 0) {
        ofSDLWindow probe = tryOpen("renderer probe", SDL_WINDOWPOS_UNDEFINED,
                                    SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN, 0);
        probed = probe.window != nullptr && ofSDLSoftwareRenderer() ? 0 : 1;
        if (probed == 0) {
            ofLogNotice() << "window: software renderer "
                          << reinterpret_cast<const char*>(glGetString(GL_RENDERER))
                          << ", drawing without multisampling or line smoothing"
                          << " (ORBILOOM_MULTISAMPLE=1 asks for them)";
        }
        ofSDLCloseWindow(probe);
    }
    return probed == 1;
}
