#include "ofAppRunner.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofSoundMixer.h"
#include "ofStop.h"
#include "ofWindowSDL.h"
#include "ofxManyMouse.h"

namespace {
ofSDLWindow mainWindow;
// Where and how large the window was before it went fullscreen.
ofRectangle windowedRect;
bool exitRequested = false;

void onStopSignal(int) {
    ofRequestStop();
}

// SIGINT and SIGTERM end the loop like a window close; the previous handlers
// come back when the loop has ended.
struct StopSignals {
    struct sigaction oldInt {
    }, oldTerm{};
    StopSignals() {
        ofClearStopRequest();
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt);
        sigaction(SIGTERM, &sa, &oldTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
};

int toolkitButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_MIDDLE:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        default:
            return sdlButton - 1;
    }
}

// Which buttons are down, and which one a drag reports: the last one pressed.
struct MouseButtons {
    unsigned held = 0;
    int dragButton = 0;
    void press(int b) {
        held |= 1u << b;
        dragButton = b;
    }
    void release(int b) {
        held &= ~(1u << b);
        for (int i = 0; held != 0 && !(held & (1u << dragButton)) && i < 32; ++i) {
            if (held & (1u << i)) dragButton = i;
        }
    }
};

// Window points for the scene and the mouse, the drawable's pixels for GL.
void setWindowSize(int w, int h) {
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(mainWindow.window, &pw, &ph);
    ofAppStateSetWindowSize(w, h);
    ofAppStateSetPixelSize(pw, ph);
}

void readWindowSize() {
    int w = 0, h = 0;
    SDL_GetWindowSize(mainWindow.window, &w, &h);
    setWindowSize(w, h);
}

void dispatchWindowEvent(const SDL_WindowEvent& e, ofBaseApp* app, bool& quit) {
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        setWindowSize(e.data1, e.data2);
        app->windowResized(e.data1, e.data2);
    } else if (e.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        // Another screen may have another pixel density at the same size.
        readWindowSize();
    } else if (e.event == SDL_WINDOWEVENT_CLOSE) {
        quit = true;
    }
}

// A minimised or zero-size window has nothing to show; drawing into it would
// only divide by its size.
bool windowShowsFrames() {
    if (mainWindow.window == nullptr) return false;
    const Uint32 flags = SDL_GetWindowFlags(mainWindow.window);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
    return ofGetWidth() > 0 && ofGetHeight() > 0 && ofGetPixelWidth() > 0 && ofGetPixelHeight() > 0;
}

// A remembered position whose screen is gone would open the window out of
// sight: it has to keep at least this much of itself on some display.
bool visibleOnSomeDisplay(int x, int y, int w, int h) {
    const int keep = 64;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        const int overlapW = std::min(x + w, b.x + b.w) - std::max(x, b.x);
        const int overlapH = std::min(y + h, b.y + b.h) - std::max(y, b.y);
        if (overlapW >= std::min(keep, w) && overlapH >= std::min(keep, h)) return true;
    }
    return false;
}

// The usable area of a display (its bounds less the desktop's panels).
ofRectangle usableArea(int display) {
    SDL_Rect b{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &b) != 0 || b.w <= 0 || b.h <= 0) {
        SDL_GetDisplayBounds(display, &b);
    }
    return ofRectangle(float(b.x), float(b.y), float(b.w), float(b.h));
}

// The display that shows the most of a window at (x, y); 0 when none does.
int displayShowing(int x, int y, int w, int h) {
    int best = 0;
    long long most = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        const long long overlapW = std::min(x + w, b.x + b.w) - std::max(x, b.x);
        const long long overlapH = std::min(y + h, b.y + b.h) - std::max(y, b.y);
        if (overlapW > 0 && overlapH > 0 && overlapW * overlapH > most) {
            most = overlapW * overlapH;
            best = i;
        }
    }
    return best;
}

// Where and how large the window opens: the remembered place while it is
// still on a screen, otherwise centred; either way fitted to that screen's
// usable area, since a size kept from a larger screen (or written by hand)
// would open a window no one can see whole, at a cost in memory and time.
void openingPlace(const ofAppGlutWindow& s, int& x, int& y, int& w, int& h) {
    bool placed = s.placed;
    if (placed && !visibleOnSomeDisplay(s.x, s.y, w, h)) {
        ofLogNotice() << "window: position " << s.x << ", " << s.y
                      << " is on no screen now; centring the window";
        placed = false;
    }
    const ofRectangle area = usableArea(placed ? displayShowing(s.x, s.y, w, h) : 0);
    ofRectangle want(float(s.x), float(s.y), float(w), float(h));
    if (!placed) {
        want.x = area.x + (area.width - float(w)) / 2;
        want.y = area.y + (area.height - float(h)) / 2;
    }
    const ofRectangle fitted = ofFitWindowToArea(want, area, s.minWidth, s.minHeight);
    if (int(fitted.width) != w || int(fitted.height) != h) {
        ofLogNotice() << "window: " << w << " x " << h << " is larger than the screen's usable "
                      << area.width << " x " << area.height << "; opening at " << fitted.width
                      << " x " << fitted.height;
    }
    x = int(fitted.x);
    y = int(fitted.y);
    w = int(fitted.width);
    h = int(fitted.height);
}

void queueWheel(const SDL_MouseWheelEvent& e) {
    const float sign = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
    // The precise amounts carry the fractions of high-resolution wheels; the
    // whole ones stand in for a sender that leaves them at 0.
    const float y = e.preciseY != 0 ? e.preciseY : float(e.y);
    const float x = e.preciseX != 0 ? e.preciseX : float(e.x);
    if (y != 0) ofxManyMouse::queueScroll(0, 0, sign * y);
    if (x != 0) ofxManyMouse::queueScroll(0, 1, sign * x);
}

int toolkitModifiers(Uint16 sdlMod) {
    int m = 0;
    if (sdlMod & KMOD_SHIFT) m |= OF_KEY_MOD_SHIFT;
    if (sdlMod & KMOD_CTRL) m |= OF_KEY_MOD_CONTROL;
    if (sdlMod & KMOD_ALT) m |= OF_KEY_MOD_ALT;
    return m;
}

// Files of one drop arrive one event each between a begin and a complete
// event; the application gets them together. A file without a begin (an older
// desktop) is delivered at the end of the events of its frame.
struct DropCollector {
    ofDragInfo pending;
    bool open = false;
    void begin() {
        pending.files.clear();
        open = true;
    }
    void add(char* file) {
        if (file != nullptr) pending.files.emplace_back(file);
        SDL_free(file);
    }
    void deliver(ofBaseApp* app) {
        open = false;
        if (pending.files.empty()) return;
        pending.position.set(float(ofGetMouseX()), float(ofGetMouseY()));
        ofDragInfo info = std::move(pending);
        pending = ofDragInfo();
        app->dragEvent(info);
    }
};

// The X server stamps each key press with its own clock when it happens; SDL
// stamps it only when the loop polls, once a frame. The raw event comes just
// before SDL's own one for the same press.
struct KeyTimes {
    bool serverPending = false;
    double serverMillis = 0;
    void raw(const SDL_SysWMmsg* msg) {
        if (ofSDLRawKeyPressMillis(msg, serverMillis)) serverPending = true;
    }
    double take(const SDL_KeyboardEvent& e) {
        const double at = serverPending ? serverMillis : double(e.timestamp);
        serverPending = false;
        return at;
    }
};

struct InputState {
    MouseButtons buttons;
    DropCollector drops;
    KeyTimes keyTimes;
};

void dispatchDrop(const SDL_DropEvent& e, ofBaseApp* app, DropCollector& drops) {
    switch (e.type) {
        case SDL_DROPBEGIN:
            drops.begin();
            break;
        case SDL_DROPFILE:
            drops.add(e.file);
            break;
        case SDL_DROPCOMPLETE:
            drops.deliver(app);
            break;
        default:
            SDL_free(e.file);  // dropped text is not ours to take
            break;
    }
}

void dispatchEvent(const SDL_Event& e, ofBaseApp* app, InputState& input, bool& quit) {
    MouseButtons& buttons = input.buttons;
    switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            dispatchWindowEvent(e.window, app, quit);
            break;
        case SDL_SYSWMEVENT:
            input.keyTimes.raw(e.syswm.msg);
            break;
        case SDL_KEYDOWN:
            ofAppStateSetKeyEventMillis(input.keyTimes.take(e.key));
            ofAppStateSetKeyModifiers(toolkitModifiers(e.key.keysym.mod));
            ofAppStateSetKeyRepeat(e.key.repeat != 0);
            app->keyPressed(int(e.key.keysym.sym));
            break;
        case SDL_TEXTINPUT:
            app->textInput(e.text.text);
            break;
        case SDL_KEYUP:
            ofAppStateSetKeyModifiers(toolkitModifiers(e.key.keysym.mod));
            ofAppStateSetKeyRepeat(false);
            app->keyReleased(int(e.key.keysym.sym));
            break;
        case SDL_MOUSEMOTION:
            ofAppStateSetMouse(e.motion.x, e.motion.y);
            if (buttons.held != 0) {
                app->mouseDragged(e.motion.x, e.motion.y, buttons.dragButton);
            } else {
                app->mouseMoved(e.motion.x, e.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            ofAppStateSetMouse(e.button.x, e.button.y);
            buttons.press(toolkitButton(e.button.button));
            app->mousePressed(e.button.x, e.button.y, toolkitButton(e.button.button));
            break;
        case SDL_MOUSEBUTTONUP:
            ofAppStateSetMouse(e.button.x, e.button.y);
            buttons.release(toolkitButton(e.button.button));
            app->mouseReleased(e.button.x, e.button.y, toolkitButton(e.button.button));
            break;
        case SDL_MOUSEWHEEL:
            queueWheel(e.wheel);
            break;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPCOMPLETE:
            dispatchDrop(e.drop, app, input.drops);
            break;
        default:
            break;
    }
}

// Paces frames to the target rate against an absolute schedule, so that the
// whole-millisecond sleeps even out, and keeps a smoothed measured rate.
class FramePacer {
public:
    FramePacer()
        : freq(SDL_GetPerformanceFrequency()),
          next(SDL_GetPerformanceCounter()),
          last(next),
          meanSeconds(1.0 / ofGetTargetFrameRate()) {}
    void endFrame() {
        Uint64 period = Uint64(double(freq) / double(ofGetTargetFrameRate()));
        next += period;
        Uint64 now = SDL_GetPerformanceCounter();
        // A late frame starts a fresh schedule: racing to catch up would run a
        // burst of frames with no pause and make the rate stutter.
        if (now > next + period / 2) next = now;
        if (next > now) SDL_Delay(Uint32(((next - now) * 1000 + freq / 2) / freq));
        measure();
    }

private:
    // Frame durations are averaged, not rates: one short frame then barely
    // moves the measurement.
    void measure() {
        Uint64 now = SDL_GetPerformanceCounter();
        if (now <= last) return;
        double seconds = double(now - last) / double(freq);
        last = now;
        meanSeconds = meanSeconds * 0.9 + seconds * 0.1;
        ofAppStateSetMeasuredFrameRate(float(1.0 / meanSeconds));
    }
    Uint64 freq, next, last;
    // Starting from the target keeps the first frames' rate-scaled steps sane.
    double meanSeconds;
};

bool pollEvents(ofBaseApp* app, InputState& input) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) dispatchEvent(e, app, input, quit);
    if (!input.drops.open) input.drops.deliver(app);
    return quit;
}

// While the application sets up, no frame polls the window's events; a close
// the musician asks for meanwhile waits in the queue, where this looks for it
// without taking anything out.
bool closeQueued() {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    SDL_Event events[64];
    int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    }
    return false;
}

// The application's set-up, during which a stop can be asked for.
void setupApp(ofBaseApp* app) {
    if (mainWindow.window != nullptr) ofSetStopCheck(closeQueued);
    app->setup();
    ofSetStopCheck(nullptr);
}

void closeMainWindow() {
    if (mainWindow.window == nullptr) return;
    ofGraphicsSetContextReady(false);
    ofSDLCloseWindow(mainWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace

void ofSetupOpenGL(ofAppGlutWindow* settings, int w, int h, int mode) {
    std::string reason;
    if (!ofSDLHasDisplay(reason)) {
        ofLogError() << "window: no display to open the window on (" << reason << ")";
        std::exit(EXIT_FAILURE);
    }
    // The loop handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window nobody sees would run on unnoticed and save when killed.
    if (!ofSDLStartVideo(reason)) {
        ofLogError() << "window: no display to open the window on (" << reason << ")";
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::exit(EXIT_FAILURE);
    }
    ofAppGlutWindow defaults;
    const ofAppGlutWindow& s = settings != nullptr ? *settings : defaults;
    int x = 0, y = 0;
    openingPlace(s, x, y, w, h);
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (mode == OF_FULLSCREEN) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string error;
    // Multisampling and smoothed lines only where the GL has hardware for them.
    const bool smooth = ofSDLWantSmoothing();
    ofGraphicsAllowSmoothing(smooth);
    mainWindow = ofSDLOpenWindow(s.title, x, y, w, h, flags, smooth, error);
    if (mainWindow.window == nullptr) {
        ofLogError() << "window: cannot open an OpenGL 2.1 window: " << error;
        std::exit(EXIT_FAILURE);
    }
    if (s.minWidth > 0 && s.minHeight > 0) {
        SDL_SetWindowMinimumSize(mainWindow.window, s.minWidth, s.minHeight);
    }
    if (mode == OF_FULLSCREEN) windowedRect = ofRectangle(float(x), float(y), float(w), float(h));
    // Frames are paced by the loop, not by the display's refresh.
    SDL_GL_SetSwapInterval(0);
    SDL_StopTextInput();
    readWindowSize();
    ofGraphicsSetContextReady(true);
}

int ofGetWindowMode() {
    if (mainWindow.window == nullptr) return OF_WINDOW;
    const Uint32 fullscreen = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    return (SDL_GetWindowFlags(mainWindow.window) & fullscreen) ? OF_FULLSCREEN : OF_WINDOW;
}

ofRectangle ofGetWindowedRect() {
    if (mainWindow.window == nullptr) return ofRectangle();
    if (ofGetWindowMode() == OF_FULLSCREEN) return windowedRect;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(mainWindow.window, &x, &y);
    SDL_GetWindowSize(mainWindow.window, &w, &h);
    return ofRectangle(float(x), float(y), float(w), float(h));
}

void ofSetFullscreen(bool fullscreen) {
    if (mainWindow.window == nullptr || (ofGetWindowMode() == OF_FULLSCREEN) == fullscreen) return;
    if (fullscreen) windowedRect = ofGetWindowedRect();
    if (SDL_SetWindowFullscreen(mainWindow.window,
                                fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        ofLogWarning() << "window: cannot " << (fullscreen ? "enter" : "leave")
                       << " fullscreen: " << SDL_GetError();
        return;
    }
    // Without a window manager nobody gives the window back its old place. It
    // is fitted again: the screen may have changed since it was kept.
    if (!fullscreen) {
        const int display = std::max(0, SDL_GetWindowDisplayIndex(mainWindow.window));
        int minW = 0, minH = 0;
        SDL_GetWindowMinimumSize(mainWindow.window, &minW, &minH);
        windowedRect = ofFitWindowToArea(windowedRect, usableArea(display), minW, minH);
        SDL_SetWindowSize(mainWindow.window, int(windowedRect.width), int(windowedRect.height));
        SDL_SetWindowPosition(mainWindow.window, int(windowedRect.x), int(windowedRect.y));
    }
}

ofRectangle ofFitWindowToArea(const ofRectangle& window, const ofRectangle& area, int minW,
                              int minH) {
    auto fit = [](float pos, float size, float areaPos, float areaSize, int minSize) {
        size = std::max(std::min(size, areaSize), float(minSize));
        pos = std::max(std::min(pos, areaPos + areaSize - size), areaPos);
        return std::make_pair(pos, size);
    };
    auto [x, w] = fit(window.x, window.width, area.x, area.width, minW);
    auto [y, h] = fit(window.y, window.height, area.y, area.height, minH);
    return ofRectangle(x, y, w, h);
}

void ofToggleFullscreen() {
    ofSetFullscreen(ofGetWindowMode() != OF_FULLSCREEN);
}

int ofRunApp(ofBaseApp* app) {
    if (app == nullptr) {
        ofLogError() << "window: ofRunApp was given no application";
        return EXIT_FAILURE;
    }
    if (mainWindow.window == nullptr) {
        ofLogWarning() << "window: running without a window (ofSetupOpenGL was not called)";
    }
    StopSignals signals;
    exitRequested = false;
    ofSoundStartDevice();
    setupApp(app);
    InputState input;
    // Raw window-system events carry the key presses' own times.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    FramePacer pacer;
    ofAppStateSetMeasuredFrameRate(ofGetTargetFrameRate());
    while (!exitRequested && !ofStopRequested()) {
        if (mainWindow.window != nullptr && pollEvents(app, input)) break;
        app->update();
        ofEventArgs args;
        ofEvents().update.notify(args);
        if (windowShowsFrames()) {
            ofGraphicsBeginFrame();
            app->draw();
            ofGraphicsFlush();
            // A frame a stop cut short is not shown.
            if (!ofStopRequested()) SDL_GL_SwapWindow(mainWindow.window);
        }
        pacer.endFrame();
    }
    ofSoundCancelScheduled();
    app->exit();
    delete app;
    ofSoundShutdown();
    closeMainWindow();
    return 0;
}

void ofExit() {
    exitRequested = true;
}

ofCoreEvents& ofEvents() {
    static ofCoreEvents events;
    return events;
}

void ofSetWindowTitle(const std::string& title) {
    if (mainWindow.window != nullptr) ofSDLSetTitle(mainWindow.window, title.c_str());
}

std::string ofGetWindowTitle() {
    return mainWindow.window != nullptr ? SDL_GetWindowTitle(mainWindow.window) : "";
}

void ofStartTextInput() {
    if (mainWindow.window != nullptr) SDL_StartTextInput();
}

void ofStopTextInput() {
    if (mainWindow.window != nullptr) SDL_StopTextInput();
}
