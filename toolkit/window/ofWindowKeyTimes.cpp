// Kept apart: the X11 headers that SDL's window-system events bring define
// short macros (None, Status, KeyPress) that would leak into other code.
#include <SDL_syswm.h>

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
