// Kept apart: the X11 headers that SDL's window-system events bring define
// short macros (None, Status, KeyPress) that would leak into other code.
#include <SDL_syswm.h>

#include <cstring>

#include "ofWindowSDL.h"

bool ofSDLRawKeyPressMillis(const SDL_SysWMmsg* msg, double& millis) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (msg != nullptr && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == KeyPress) {
        millis = double(msg->msg.x11.event.xkey.time);
        return true;
    }
#else
    (void)msg;
    (void)millis;
#endif
    return false;
}

void ofSDLSetTitle(SDL_Window* window, const char* title) {
    SDL_SetWindowTitle(window, title);
#if defined(SDL_VIDEO_DRIVER_X11)
    // The desktop reads _NET_WM_NAME, which carries UTF-8 whatever the locale.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, info.info.x11.window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    XFlush(display);
#endif
}
