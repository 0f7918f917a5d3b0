#pragma once
// The audio clock: the count of output frames the mixer has rendered, and the
// mapping between the program clock (ofGetElapsedTimeMillisPrecise) and those
// stream frames, so that a sound can be placed on the exact frame where it
// belongs whatever the frame rate.
//
// Musical time is the count of frames the mixer has rendered: every ball's
// impacts are placed on those frames by the rendering side itself (see
// ofSoundSchedule.h). With a device open, musical time starts once the stream
// takes frames at its steady rate and stops whenever the device takes none.
// The mapping to the program clock only places pictures: each callback reads
// the program clock, and a delay-locked loop smooths those readings into a
// line through the frames, re-anchored on a step (an underrun, a stall).
//
// Without a device (tests, offline rendering) the same functions run on an
// exact line: frame F sounds at origin + F * 1000 / rate milliseconds, and
// frames advance only through ofSoundRender. To render offline:
//     ofSoundClockSetOfflineOrigin(t0);              // frame 0 sounds at t0
//     for each picture frame at time t:
//         ofTestSetElapsedTimeMillisPrecise(t);      // the settable program clock
//         scene.update();                            // sends what changed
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
// The musical frame a picture drawn now shows: the frame heard when it
// appears, displayMillis from now. It never goes backwards and never passes
// the frames rendered; 0 until the music has started. Without a device, the
// exact line at the program clock. Main thread.
double ofSoundClockPictureFrame(double displayMillis);
// The music has started (the stream takes frames steadily; always without a
// device), and how long the stream took to get there from its first
// callback, ms. Main thread.
bool ofSoundClockMusicStarted();
double ofSoundClockStartMillis();
// Main thread: waits until the rendering side has taken the waiting requests,
// at most maxMillis. True when it has (at once without a device).
bool ofSoundClockWaitForRequests(double maxMillis);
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
    bool isStep(double error);
    double nominal;         // ms per frame
    double rate;            // the loop's estimate of ms per frame, near nominal
    double offset;          // warm-up: earliest callback line seen, millis - frame * nominal
    double lastMillis = 0;  // warm-up: the previous callback's time
    int beyond = 0;         // callbacks in a row off by a step, signed by direction
    int loopStart = 0;      // callback from which the loop's bandwidth narrows
};
