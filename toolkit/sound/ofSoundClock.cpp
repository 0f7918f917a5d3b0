#include "ofSoundClock.h"

#include <algorithm>
#include <cmath>

namespace {

// About a quarter of a second at 512 frames: long enough to see the burst of
// callbacks with which a sound server fills its buffer at the start.
constexpr int warmUpCallbacks = 24;
// Bounds on the line's slope and on the loop's rate estimate, relative to the
// nominal rate: real clocks drift by well under 0.1 %, and a 2 % tempo bend
// while a stall is absorbed is heard as no jump.
constexpr double maxSlope = 0.02, maxRate = 0.002;
constexpr double pi = 3.14159265358979323846;

// The loop's bandwidth in Hz, seconds after the warm-up: wide at first so that
// it settles quickly, then narrow so that callback jitter stays out of the line.
double bandwidth(double seconds) {
    return std::max(0.1, 1.0 / (1.0 + seconds / 2.0));
}

}  // namespace

ofSoundClockFilter::ofSoundClockFilter(double nominalMillisPerFrame)
    : millisPerFrame(nominalMillisPerFrame),
      nominal(nominalMillisPerFrame),
      rate(nominalMillisPerFrame),
      offset(0) {}

// Callbacks come late, never early, against the device's demand, so the
// earliest line seen is the best start; the loop refines it afterwards.
void ofSoundClockFilter::warmUp(double millis, std::uint64_t frame) {
    double o = millis - double(frame) * nominal;
    offset = updates == 1 ? o : std::min(offset, o);
    frame0 = frame;
    millis0 = offset + double(frame) * nominal;
    millisPerFrame = nominal;
}

void ofSoundClockFilter::update(double millis, std::uint64_t frame) {
    ++updates;
    if (updates <= warmUpCallbacks) return warmUp(millis, frame);
    if (frame <= frame0) return;
    const double n = double(frame - frame0);
    // The new line starts where the old one stands at this frame, so it is
    // continuous; only its slope follows the error.
    const double predicted = millis0 + n * millisPerFrame;
    const double e = millis - predicted;
    const double seconds = double(updates - warmUpCallbacks) * n * nominal / 1000.0;
    const double w = 2 * pi * bandwidth(seconds) * n * rate / 1000.0;
    const double b = std::sqrt(2.0) * w, c = w * w;
    frame0 = frame;
    millis0 = predicted;
    rate = std::clamp(rate + c * e / n, nominal * (1 - maxRate), nominal * (1 + maxRate));
    millisPerFrame =
        std::clamp(rate + b * e / n, nominal * (1 - maxSlope), nominal * (1 + maxSlope));
}
