/*
 * Marks a stream steady once the time since the oldest of its last four callbacks matches the
 * frames taken, or after giving up; from then on it stays steady.
 */
#include "ofSoundStart.h"

ofSoundStartDetector::ofSoundStartDetector(double rate) : millisPerFrame(1000.0 / rate) {}

bool ofSoundStartDetector::update(double millis, int frames) {
    if (steady) return true;
    if (seen == 0) first = millis;
    times[std::size_t(seen % window)] = millis;
    taken[std::size_t(seen % window)] = frames;
    ++seen;
    if (seen >= window) {
        // The oldest callback in the window, and the frames taken from it on.
        const int oldest = seen % window;
        double span = millis - times[std::size_t(oldest)];
        double frameTime = 0;
        // Sums the three callbacks before this one, whose frames the span covers: three of 480 at
        // 48000 Hz give 30 ms, so a span of 21 to 42 ms passes.
        for (int i = 0; i < window - 1; ++i) {
            frameTime += taken[std::size_t((oldest + i) % window)] * millisPerFrame;
        }
        steady = span >= fastest * frameTime && span <= slowest * frameTime;
    }
    if (millis - first >= giveUpMillis) steady = true;
    if (steady) waited = millis - first;
    return steady;
}
