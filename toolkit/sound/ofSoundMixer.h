#pragma once
// The mixer behind every ofSoundPlayer: voices summed into stereo float frames
// in the SDL audio callback, or rendered into memory by tests, benchmarks and
// offline rendering. Every function here belongs to the main thread; the audio
// callback is the mixer's own and takes no lock and allocates nothing.
#include <cstdint>
#include <string>
#include <vector>

struct ofSoundVoiceInfo {
    unsigned long long playerId;
    std::string path;
    float gain;   // linear, as set when the voice started
    float speed;  // rate factor
    bool stopping;
    std::uint64_t startFrame;  // stream frame it begins on; 0 for at once
    std::uint64_t stopFrame;   // frame its stop ramp begins on; ~0 if not stopped
};

// Where the stream goes. Auto: a JACK server that is already running (none is
// ever started), else SDL's default device. Jack: the same, with a log line
// when there is no server. Sdl: SDL's device only.
enum class ofSoundBackend { Auto, Jack, Sdl };
void ofSoundSetBackend(ofSoundBackend backend);  // before ofSoundStartDevice
// "auto", "jack" or "sdl"; false for anything else.
bool ofSoundParseBackend(const std::string& name, ofSoundBackend& out);
// Opens the device the backend choice gives (SDL: at most 512 frames a
// buffer; JACK: the server's period). False, with one log line, when there is
// none; everything else then runs silently.
bool ofSoundStartDevice();
// "jack" or "sdl" while that device runs the stream, else "".
const char* ofSoundDeviceName();
// What the device's callbacks have cost since program start (benchmarks):
// wall time spent inside them, the frames they rendered, how many ran. Any thread.
struct ofSoundCallbackCost {
    double seconds;
    std::uint64_t frames, calls;
};
ofSoundCallbackCost ofSoundGetCallbackCost();
// Finishes a running recording and closes the device; players keep working
// against the in-memory mixer.
void ofSoundShutdown();
// Output sample rate of the mixer (the device's, or 48000 without one). Any thread.
int ofSoundGetSampleRate();
// Renders the next frames of the stream as interleaved stereo into out, after
// the headroom gain and the limiter (ceiling -0.1 dBFS): the same path the device hears (no device open; tests,
// benchmarks, offline rendering). Advances the audio clock by frames.
void ofSoundRender(float* out, int frames);
// What the output stage did since the last call: the highest peak that
// reached the limiter (after the headroom gain), the deepest gain reduction
// the limiter applied and the headroom gain now, in dB (reductions as
// positive figures). Benchmarks and tests; main thread.
struct ofSoundStageReport {
    float peakDb, reductionDb, headroomDb;
};
ofSoundStageReport ofSoundTakeStageReport();
// Frames by which the limiter's look-ahead mixes ahead of the output (2 ms).
int ofSoundLookAheadFrames();
// Withdraws every voice that waits for its frame and every stop not yet
// reached (the program's end: nothing scheduled may sound after it).
void ofSoundCancelScheduled();
// The voices the main thread knows: sounding, waiting for their frame, ending.
std::vector<ofSoundVoiceInfo> ofSoundGetVoices();
// Voices started since program start; tests compare before and after.
std::uint64_t ofSoundGetVoicesStarted();
// Requests dropped because the audio side did not keep up (each logged).
std::uint64_t ofSoundGetVoicesRefused();
// Stops and forgets every voice at once; without a device also rewinds the
// audio clock to frame 0 at program time 0 (test isolation).
void ofSoundResetForTesting();
