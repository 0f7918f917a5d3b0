#pragma once
// Inside the mixer (not for players): the state that the main thread and the
// rendering side share, and who owns which part. The two sides talk only
// through the two fixed queues and a few atomics; neither ever takes a lock.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofSoundBuffer.h"
#include "ofSoundClock.h"
#include "ofSoundMixVoice.h"
#include "ofSoundQueue.h"

namespace ofsound {

constexpr int defaultRate = 48000;
constexpr int deviceFrames = 512;
constexpr std::size_t maxVoices = 1024;
// Voices the main thread knows at once, sounding, waiting or ended but not yet
// reported back. Each sends at most one report, so a report queue this size
// never overflows.
constexpr std::size_t maxRecords = 8192;
constexpr std::size_t commandCapacity = 16384;

// A request from the main thread to the rendering side.
struct Command {
    enum Kind : std::uint8_t { Start, Stop, Cancel } kind;
    std::uint64_t id;
    std::uint64_t frame;    // Stop: where the ramp begins (0: at once); Cancel: withdraw from
    ofSoundMixVoice voice;  // Start only
};

// What the main thread knows about a voice; holds the buffer alive until the
// rendering side reports the voice finished, so that side never frees memory.
struct Record {
    std::uint64_t id;
    unsigned long long playerId;
    std::string name;
    std::shared_ptr<const ofSoundBuffer> buffer;
    float gain, speed;
    std::uint64_t startFrame;  // 0: at once
    std::uint64_t stopFrame;   // ofSoundNever until stopped
    bool cancelled;
};

// The device line of the audio clock, written by the callback, read by the
// main thread under a sequence count (a reader retries if a write overlapped).
struct ClockLine {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint64_t> frame0{0};
    std::atomic<double> millis0{0}, millisPerFrame{1000.0 / defaultRate};
};

struct Mixer {
    // Shared: each queue has one writer and one reader.
    ofSoundQueue<Command> commands{commandCapacity};   // main -> rendering side
    ofSoundQueue<std::uint64_t> finished{maxRecords};  // rendering side -> main
    std::atomic<std::uint64_t> framesRendered{0};
    std::atomic<int> outRate{defaultRate};
    ClockLine line;

    // Rendering side: the audio callback, or the main thread without a device.
    std::vector<ofSoundMixVoice> voices;  // capacity maxVoices, never exceeded
    std::vector<float> monoBus;           // deviceFrames, the mono voices of a block
    std::unique_ptr<ofSoundClockFilter> filter;

    // Main thread.
    std::vector<Record> records;
    std::vector<std::uint64_t> reaped;  // scratch for reap()
    std::uint64_t nextId = 1, started = 0, refused = 0;
    double offlineOrigin = 0;
    SDL_AudioDeviceID device = 0;
    bool jack = false;  // the JACK client runs the stream instead of SDL
    // Frames the device takes per callback (for the latency); any thread.
    std::atomic<int> blockFrames{deviceFrames};
    // Time spent in the device's callbacks (benchmarks); written by the callback.
    std::atomic<std::uint64_t> callbackNanos{0}, callbackFrames{0}, callbacks{0};

    Mixer() {
        voices.reserve(maxVoices);
        monoBus.resize(deviceFrames);
        records.reserve(maxRecords);
        reaped.reserve(maxRecords);
    }
};

// Never destroyed: players and the audio callback may outlive static destruction.
Mixer& mixer();

// A device (SDL's or JACK's) runs the stream; otherwise it is rendered on demand.
inline bool deviceOpen(const Mixer& m) {
    return m.device != 0 || m.jack;
}
// The audio callback of either device: follows the clock, then renders
// `frames` interleaved stereo frames into out.
void deviceRender(Mixer& m, float* out, int frames);
// Rendering side: a callback that began at `startNanos` (steadyNanos()) and
// rendered `frames` is over.
void countCallback(Mixer& m, std::uint64_t startNanos, int frames);
std::uint64_t steadyNanos();
// Opens the stream on a running JACK server (never starting one); false, with
// nothing left open and nothing logged, when there is none.
bool jackStart(Mixer& m);
// Main thread, before a device starts: the clock's line at the device's rate.
void startClock(Mixer& m, int rate);
// Ends the JACK stream: every sounding MIDI note gets its note-off first.
void jackStop(Mixer& m);

// Rendering side: applies the waiting requests, then renders one block.
void renderBlock(Mixer& m, float* out, int frames);
// Rendering side: applies the waiting requests.
void applyWaiting(Mixer& m);
// Main thread: hands a request over (applied at once when no device is open).
// False when the queue is full and the request was dropped.
bool send(Mixer& m, const Command& c);
// Main thread: forgets the records of voices the rendering side has finished.
void reap(Mixer& m);

}  // namespace ofsound
