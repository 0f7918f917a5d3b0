#pragma once
// Tells when a new audio stream takes frames at its steady rate. A sound
// server may take a first block and then hold the stream for a second or
// more, and fill its buffer in a burst after that; music that began on the
// first block would start on a guess. Rendering side only; no allocation.
#include <array>

class ofSoundStartDetector {
public:
    explicit ofSoundStartDetector(double rate = 48000);
    // One callback, read at millis, that takes frames. True once the stream
    // runs steadily, and from then on.
    bool update(double millis, int frames);
    // From the first callback to the one that found the stream steady, ms.
    double waitedMillis() const { return waited; }

    // Callbacks whose spacing is judged; the stream counts as steady when the
    // time they span is within these bounds of the frames they took.
    static constexpr int window = 4;
    static constexpr double slowest = 1.4, fastest = 0.7;
    // A stream never found steady (a very busy machine) starts after this, ms.
    static constexpr double giveUpMillis = 3000;

private:
    double millisPerFrame;
    std::array<double, window> times{};
    std::array<int, window> taken{};
    int seen = 0;
    double first = 0, waited = 0;
    bool steady = false;
};
