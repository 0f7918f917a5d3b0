#include "ofSoundClock.h"

#include <algorithm>
#include <cmath>

namespace {

// About a third of a second at 2048 frames: the earliest of these callbacks
// gives the line its first place.
constexpr int warmUpCallbacks = 8;
// Bounds on the loop's rate estimate and on the line's slope beside it,
// relative to the nominal rate. Device clocks drift by well under 0.1 %, but a
// sound server starved of CPU can fall behind by several per cent.
constexpr double maxRate = 0.06, maxBend = 0.02;
// One late callback moves the loop as if it were at most this late (ms): a
// busy machine delays single callbacks by much more than the line wanders.
constexpr double clipMillis = 3.0;
// An error beyond stepMillis in the same direction for stepCallbacks
// callbacks in a row is a step (an underrun, a stalled device), not jitter:
// the line starts afresh from the callbacks that follow. Pictures may then
// jump by the step; the sound never bends.
constexpr double stepMillis = 10.0;
constexpr int stepCallbacks = 3;
constexpr double pi = 3.14159265358979323846;

// The loop's bandwidth in Hz, seconds after the warm-up: wide at first so that
// it settles quickly, then narrow so that callback jitter (and the slow
// sawtooth of a sound server's buffer level) stays out of the line.
double bandwidth(double seconds) {
    return std::max(0.02, 1.0 / (1.0 + seconds));
}

}  // namespace

ofSoundClockFilter::ofSoundClockFilter(double nominalMillisPerFrame)
    : millisPerFrame(nominalMillisPerFrame),
      nominal(nominalMillisPerFrame),
      rate(nominalMillisPerFrame),
      offset(0) {}

// Callbacks come late rather than early against the device's demand, so the
// earliest line seen is the best start; the loop refines it afterwards. A
// long pause (a sound server still connecting after the first callback)
// starts the search again.
void ofSoundClockFilter::warmUp(double millis, std::uint64_t frame) {
    double o = millis - double(frame) * nominal;
    bool paused = updates > 1 && millis - lastMillis > 100.0;
    offset = updates == 1 || paused ? o : std::min(offset, o);
    lastMillis = millis;
    frame0 = frame;
    millis0 = offset + double(frame) * nominal;
    millisPerFrame = nominal;
}

void ofSoundClockFilter::update(double millis, std::uint64_t frame) {
    ++updates;
    if (updates <= warmUpCallbacks) {
        loopStart = updates;
        return warmUp(millis, frame);
    }
    if (frame <= frame0) return;
    const double n = double(frame - frame0);
    // The new line starts where the old one stands at this frame, so it is
    // continuous; only its slope follows the error.
    const double predicted = millis0 + n * millisPerFrame;
    const double e = millis - predicted;
    frame0 = frame;
    millis0 = predicted;
    if (isStep(e)) {
        updates = 0;
        return update(millis, frame);
    }
    const double seconds = double(updates - loopStart) * n * nominal / 1000.0;
    const double w = 2 * pi * bandwidth(seconds) * n * rate / 1000.0;
    const double b = std::sqrt(2.0) * w, c = w * w;
    const double clipped = std::clamp(e, -clipMillis, clipMillis);
    rate = std::clamp(rate + c * clipped / n, nominal * (1 - maxRate), nominal * (1 + maxRate));
    const double bend = std::clamp(b * clipped / n, -nominal * maxBend, nominal * maxBend);
    millisPerFrame = rate + bend;
}

// True when the errors have stood beyond a step long enough.
bool ofSoundClockFilter::isStep(double e) {
    int sign = e > 0 ? 1 : -1;
    if (std::fabs(e) > stepMillis) {
        beyond = beyond * sign > 0 ? beyond + sign : sign;
    } else {
        beyond = 0;
    }
    if (std::abs(beyond) < stepCallbacks) return false;
    beyond = 0;
    return true;
}
