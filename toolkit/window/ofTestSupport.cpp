/*
 * Gives tests a hidden SDL window whose GL context is prepared like a frame of the loop, reads its
 * back buffer top row first, and queues made-up SDL events that the loop of ofRunApp then takes as
 * display input. Creating a context first destroys any earlier one, so at most one test window
 * exists at a time. Read-back uses the size given at creation and returns nothing once the context
 * is closed.
 */
#include "ofTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ofAppState.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofWindowSDL.h"

namespace {
ofSDLWindow testWindow;
// Size given to ofTestCreateContext; queued resizes do not change it, so read-back keeps this
// size.
int testWidth = 0, testHeight = 0;
}  // namespace

bool ofTestCreateContext(int w, int h) {
    return ofTestCreateContext(w, h, false);
}

bool ofTestCreateContext(int w, int h, bool multisample) {
    ofTestDestroyContext();
    // Without an X display the offscreen driver still gives a Mesa context.
    std::string reason;
    // Once SDL_VIDEODRIVER is set, ofSDLHasDisplay and ofSDLShowsWindows treat the driver as
    // chosen on purpose.
    if (!ofSDLHasDisplay(reason)) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Keeps SDL from installing its own SIGINT and SIGTERM handlers in the test process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A display driver that will not start leaves the offscreen one, whose
    // Mesa context draws the same pixels.
    if (!ofSDLStartVideo(reason) && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        ofLogError() << "test context: cannot start SDL video: " << reason;
        return false;
    }
    std::string error;
    // Smoothing as the program's window would have it on this renderer.
    ofGraphicsAllowSmoothing(ofSDLWantSmoothing());
    // Tests compare exact pixels, so multisampling only when asked for.
    testWindow = ofSDLOpenWindow("Orbiloom test", w, h, SDL_WINDOW_HIDDEN, multisample, error);
    if (testWindow.window == nullptr) {
        ofLogError() << "test context: cannot make a GL context: " << error;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Swaps do not wait for vertical sync.
    SDL_GL_SetSwapInterval(0);
    testWidth = w;
    testHeight = h;
    ofAppStateSetWindowSize(w, h);
    ofGraphicsSetContextReady(true);
    glDisable(GL_DEPTH_TEST);
    ofEnableAlphaBlending();
    return true;
}

void ofTestDestroyContext() {
    // With no window open there is nothing to tear down, and video is left as it is.
    if (testWindow.window == nullptr) return;
    ofGraphicsSetContextReady(false);
    ofSDLCloseWindow(testWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ofTestBeginFrame() {
    ofGraphicsBeginFrame();
}

std::vector<unsigned char> ofTestReadPixels() {
    std::vector<unsigned char> rows;
    if (testWindow.window == nullptr) return rows;
    // Four bytes a pixel with no row padding (pack alignment 1 below), so a width of 3 gives 12
    // bytes a row.
    std::size_t stride = std::size_t(testWidth) * 4;
    std::vector<unsigned char> raw(stride * testHeight);
    // Pending batched drawing is sent and GL finishes before the read, so the bytes hold every
    // draw so far.
    ofGraphicsFlush();
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testWidth, testHeight, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL counts rows from the bottom; callers want the top row first.
    rows.resize(raw.size());
    // Row y of the result is GL row height-1-y: with height 4, row 0 comes from GL row 3.
    for (int y = 0; y < testHeight; ++y) {
        std::memcpy(&rows[std::size_t(y) * stride], &raw[std::size_t(testHeight - 1 - y) * stride],
                    stride);
    }
    return rows;
}

namespace {
// Maps 0, 1 and 2 to SDL's left, middle and right; any other number is shifted up by one, so 3
// gives 4.
Uint8 sdlButton(int button) {
    switch (button) {
        case 0:
            return SDL_BUTTON_LEFT;
        case 1:
            return SDL_BUTTON_MIDDLE;
        case 2:
            return SDL_BUTTON_RIGHT;
        default:
            return Uint8(button + 1);
    }
}

void push(SDL_Event& e) {
    // A full queue only logs, and the event is lost.
    if (SDL_PushEvent(&e) < 0) ofLogError() << "test input: cannot queue: " << SDL_GetError();
}
}  // namespace

void ofTestQueueMouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void ofTestQueueMouseButton(int x, int y, int button, bool pressed) {
    SDL_Event e{};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = sdlButton(button);
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void ofTestQueueKey(int key, bool pressed, int modifiers, bool repeat) {
    SDL_Event e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    // Only a press can be a repeat; a release always has repeat 0.
    e.key.repeat = pressed && repeat ? 1 : 0;
    e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDL_Keycode(key);
    Uint16 mod = 0;
    // Each modifier bit is sent as the left-hand key of its kind.
    if (modifiers & OF_KEY_MOD_SHIFT) mod |= KMOD_LSHIFT;
    if (modifiers & OF_KEY_MOD_CONTROL) mod |= KMOD_LCTRL;
    if (modifiers & OF_KEY_MOD_ALT) mod |= KMOD_LALT;
    e.key.keysym.mod = mod;
    push(e);
}

void ofTestQueueText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Text is cut to fit the event's fixed field, terminator included.
    SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
    push(e);
}

void ofTestQueueWheel(int x, int y) {
    ofTestQueueWheel(float(x), float(y));
}

void ofTestQueueWheel(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The integer fields truncate toward zero (1.5 gives 1, -0.5 gives 0); only the precise fields
    // keep the fraction.
    e.wheel.x = int(x);
    e.wheel.y = int(y);
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

void ofTestQueueWindowResize(int w, int h) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = w;
    e.window.data2 = h;
    push(e);
}

void ofTestQueueWindowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
}

void ofTestQueueDrop(const std::vector<std::string>& files) {
    SDL_Event e{};
    // Begin and complete events bracket the files, so the loop delivers them together as one drop.
    e.type = SDL_DROPBEGIN;
    push(e);
    for (const std::string& file : files) {
        SDL_Event f{};
        f.type = SDL_DROPFILE;
        // The loop frees it with SDL_free, as it does the desktop's strings.
        f.drop.file = SDL_strdup(file.c_str());
        push(f);
    }
    SDL_Event end{};
    end.type = SDL_DROPCOMPLETE;
    push(end);
}
