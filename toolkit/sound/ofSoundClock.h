#pragma once
// The audio clock: the count of output frames the mixer has rendered, and the
// mapping between the program clock (ofGetElapsedTimeMillisPrecise) and those
// stream frames, so that a sound can be placed on the exact frame where it
// belongs whatever the frame rate.
//
// With a device open the mapping follows the audio callbacks: each callback
// reads the program clock, and a delay-locked loop smooths those readings into
// a line through the frames, so callback jitter stays out of the mapping and a
// drift, stall or underrun is absorbed gradually: the line never jumps, its
// slope bends at most 2 % away from the rate the loop has learnt, and a step
// (a stall, an underrun) is taken up over about two seconds at a bend of 1 %
// to 5 %.
//
// Without a device (tests, offline rendering) the same functions run on an
// exact line: frame F sounds at origin + F * 1000 / rate milliseconds, and
// frames advance only through ofSoundRender. To render offline:
//     ofSoundClockSetOfflineOrigin(t0);              // frame 0 sounds at t0
//     for each picture frame at time t:
//         ofTestSetElapsedTimeMillisPrecise(t);      // the settable program clock
//         scene.update();                            // schedules what falls due
//         ofSoundRender(buf, int(ofSoundClockFrameAt(t + frameMillis)
//                                - ofSoundClockFramesRendered()));
#include <cstdint>

// Frames rendered since the stream began: the index of the next frame the mixer
// renders. Any thread.
std::uint64_t ofSoundClockFramesRendered();
// The first frame that a voice requested now can still begin on exactly: one
// device block beyond the frames rendered (the callback under way may already
// have taken its requests), or the frames rendered when no device is open.
// Main thread.
std::uint64_t ofSoundClockEarliestFrame();
// Program-clock milliseconds at which a stream frame (fractional) sounds, and
// back; the nearest whole frame for a time. Main thread.
double ofSoundClockFrameToMillis(double frame);
double ofSoundClockMillisToFrame(double millis);
std::uint64_t ofSoundClockFrameAt(double millis);
// One device block in milliseconds (512 frames at the offline rate without a
// device). Main thread.
double ofSoundClockBlockMillis();
// The constant delay added to every scheduled sound so that it can be placed
// exactly: one device block plus a margin for callback jitter. Main thread.
double ofSoundClockLatencyMillis();
// Without a device: the program time of frame 0 (0 until set; reset by
// ofSoundResetForTesting). Main thread; ignored while a device is open.
void ofSoundClockSetOfflineOrigin(double millis);

// The smoothing behind the device mapping, a delay-locked loop over callback
// times. Holds no state shared with other threads; the mixer runs one in the
// audio callback and publishes its line.
class ofSoundClockFilter {
public:
    // nominalMillisPerFrame: 1000 / the device's sample rate.
    explicit ofSoundClockFilter(double nominalMillisPerFrame);
    // One callback: the program clock read as it began, and its first frame.
    void update(double millis, std::uint64_t frame);
    // The line from the last callback on: frame0 sounds at millis0, and each
    // further frame millisPerFrame later.
    std::uint64_t frame0 = 0;
    double millis0 = 0;
    double millisPerFrame;
    int updates = 0;  // callbacks seen

private:
    void warmUp(double millis, std::uint64_t frame);
    bool followStep(double error);
    double nominal;         // ms per frame
    double rate;            // the loop's estimate of ms per frame, near nominal
    double offset;          // warm-up: earliest callback line seen, millis - frame * nominal
    double lastMillis = 0;  // warm-up: the previous callback's time
    int beyond = 0;         // callbacks in a row off by a step, signed by direction
    int slewing = 0;        // -1 or 1 while the line bends toward a step
    int loopStart = 0;      // callback from which the loop's bandwidth narrows
};
