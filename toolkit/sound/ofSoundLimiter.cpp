#include "ofSoundLimiter.h"

#include <algorithm>
#include <cmath>

// The gain each frame needs is ceiling / peak. Its minimum over the look-ahead
// and the hold, released slowly, then averaged over the look-ahead: at the
// frame a peak leaves, every gain in the average was already at most what
// that peak needs, so the peak never passes the ceiling, and the average
// turns the fall into a ramp as long as the look-ahead.
ofSoundLimiter::ofSoundLimiter(int rate) {
    delay = std::max(1, int(std::lround(rate * lookAheadMillis / 1000.0)));
    box = delay + 1;
    window = box + int(std::lround(rate * holdMillis / 1000.0));
    release = 1.0 - std::exp(-1000.0 / (releaseMillis * rate));
    line.assign(2 * std::size_t(delay), 0.0f);
    boxed.assign(std::size_t(box), 1.0);
    minValue.assign(std::size_t(window), 1.0f);
    minFrame.assign(std::size_t(window), 0);
    reset();
}

void ofSoundLimiter::reset() {
    std::fill(line.begin(), line.end(), 0.0f);
    std::fill(boxed.begin(), boxed.end(), 1.0);
    lineAt = boxAt = minHead = minCount = 0;
    frame = 0;
    held = 1;
    sum = double(box);
    lowest = 1;
}

float ofSoundLimiter::takeLowestGain() {
    const float l = lowest;
    lowest = 1;
    return l;
}

void ofSoundLimiter::process(float* stereo, int frames) {
    const int w = window;
    for (int i = 0; i < frames; ++i, ++frame) {
        float* x = stereo + 2 * i;
        const float peak = std::max(std::fabs(x[0]), std::fabs(x[1]));
        const float want = peak > ceiling ? ceiling / peak : 1.0f;
        // The queue's minimum over the last `window` frames.
        while (minCount > 0 && minValue[std::size_t((minHead + minCount - 1) % w)] >= want) {
            --minCount;
        }
        minValue[std::size_t((minHead + minCount) % w)] = want;
        minFrame[std::size_t((minHead + minCount) % w)] = frame;
        ++minCount;
        while (minFrame[std::size_t(minHead)] + std::uint64_t(w) <= frame) {
            minHead = (minHead + 1) % w;
            --minCount;
        }
        const double least = minValue[std::size_t(minHead)];
        held = std::min(least, held + (1.0 - held) * release);
        sum += held - boxed[std::size_t(boxAt)];
        boxed[std::size_t(boxAt)] = held;
        boxAt = boxAt + 1 == box ? 0 : boxAt + 1;
        // A sum of ones stays exact: below the ceiling the gain is exactly 1.
        const float g = float(std::min(1.0, sum / double(box)));
        lowest = std::min(lowest, g);
        float* d = line.data() + 2 * lineAt;
        const float l = d[0], r = d[1];
        d[0] = x[0];
        d[1] = x[1];
        lineAt = lineAt + 1 == delay ? 0 : lineAt + 1;
        x[0] = std::clamp(l * g, -ceiling, ceiling);
        x[1] = std::clamp(r * g, -ceiling, ceiling);
    }
}
