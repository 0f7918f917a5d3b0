#pragma once
// The output stage's limiter: both channels under one linked gain, so that no
// sample leaves above the ceiling (-0.1 dBFS) and the stereo image stays put.
// It looks 2 ms ahead: every frame leaves delayFrames() later than it came,
// and the gain falls smoothly over those 2 ms before a peak, holds 20 ms after
// it and recovers with a time constant of 80 ms; below the ceiling it passes
// the sound bit for bit. Made on the main thread (it allocates); process runs
// on the rendering side and allocates nothing.
#include <cstdint>
#include <vector>

class ofSoundLimiter {
public:
    static constexpr float ceiling = 0.98855309f;  // -0.1 dBFS
    static constexpr double lookAheadMillis = 2.0, holdMillis = 20.0, releaseMillis = 80.0;

    explicit ofSoundLimiter(int rate = 48000);
    // Frames between a frame going in and coming out: 2 ms at the rate.
    int delayFrames() const { return delay; }
    // Interleaved stereo in place: frame i that comes out is the frame that
    // went in delayFrames() frames before it, limited (silence at first).
    void process(float* stereo, int frames);
    // Empties the pipeline: silence in it and no reduction.
    void reset();
    // The lowest gain applied since the last call (1 for none), and forgets it.
    float takeLowestGain();

private:
    int delay = 0, box = 0, window = 0;
    double release = 0;           // share of the way back to 1 per frame
    std::vector<float> line;      // delay line, 2 * delay samples
    std::vector<double> boxed;    // the last `box` held gains
    std::vector<float> minValue;  // monotonic queue of the wanted gains over `window`
    std::vector<std::uint64_t> minFrame;
    int lineAt = 0, boxAt = 0, minHead = 0, minCount = 0;
    std::uint64_t frame = 0;
    double held = 1, sum = 0;
    float lowest = 1;
};
