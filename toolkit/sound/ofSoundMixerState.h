#pragma once
// Inside the mixer (not for players): the state that the main thread and the
// rendering side share, and who owns which part. The two sides talk only
// through the fixed queues and a few atomics; neither ever takes a lock.
// Every array is sized when the mixer is made, so the rendering side never
// allocates, and voices and sources are reached through their slots, so no
// request searches.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofSoundBuffer.h"
#include "ofSoundClock.h"
#include "ofSoundLimiter.h"
#include "ofSoundMixVoice.h"
#include "ofSoundOnsets.h"
#include "ofSoundQueue.h"
#include "ofSoundStart.h"

namespace ofsound {

constexpr int defaultRate = 48000;
// Frames the device is asked for per callback (see the README's Timing).
constexpr int deviceFrames = 2048;
// Frames mixed at a time: the mono bus and the offline renderer's block.
constexpr int mixFrames = 512;
// Voice slots: the players' come first (the main thread hands them out), the
// impacts' after them (the rendering side hands those out).
constexpr std::uint32_t playerSlots = 8192, impactSlots = 8192;
constexpr std::uint32_t voiceSlots = playerSlots + impactSlots;
// Voices sounding at once; a start beyond it is refused and counted.
constexpr std::size_t maxVoices = 8192;
constexpr std::uint32_t maxSources = 16384;
constexpr std::size_t maxOnsets = 4096;
constexpr std::size_t commandCapacity = 16384;

// A handle: the slot in the low 32 bits, the slot's generation (from 1) above.
inline std::uint64_t makeHandle(std::uint32_t slot, std::uint32_t generation) {
    return (std::uint64_t(generation) << 32) | slot;
}
inline std::uint32_t slotOf(std::uint64_t handle) {
    return std::uint32_t(handle & 0xffffffffu);
}

// A request from the main thread to the rendering side.
struct Command {
    enum Kind : std::uint8_t {
        Start,         // voice: a player's voice (id: its handle)
        Stop,          // id: voice; frame: where the ramp begins (0: at once)
        Cancel,        // id: voice; frame: withdraw from
        SourceAdd,     // id: source; voice: its sound; origin, period, tag; frame: from
        SourceRetime,  // id: source; origin, period; frame: from
        SourceSound,   // id: source; voice's gain and sound: for impacts from now on
        SourceRemove,  // id: source; frame: no impact from here on
    } kind;
    std::uint64_t id;
    std::uint64_t frame;
    ofSoundMixVoice voice;
    double origin = 0, period = 0;  // frames
    int tag = -1;
};

// What the main thread knows about a player's voice; holds the buffer alive
// until the rendering side reports the voice finished, so that side never
// frees memory.
struct Record {
    std::uint64_t id = 0;  // handle; 0 while the slot is free
    std::uint64_t serial = 0;
    unsigned long long playerId = 0;
    std::string name;
    std::shared_ptr<const ofSoundBuffer> buffer;
    float gain = 0, speed = 0;
    std::uint64_t startFrame = 0;  // 0: at once
    std::uint64_t stopFrame = 0;   // ofSoundNever until stopped
    bool cancelled = false;
};

// What the main thread sent about a source; holds every copy its impacts
// have played (one per speed it was given) alive until the rendering side
// reports the source gone with its last voice: an impact of an earlier speed
// may still ring when the speed changes.
struct SourceRecord {
    std::uint32_t generation = 0;
    bool inUse = false, removed = false;
    std::uint64_t serial = 0;
    std::string name;
    std::vector<std::shared_ptr<const ofSoundBuffer>> sounds;
    float gain = 0, speed = 0;
    double origin = 0, period = 0;
    int tag = -1;
};

// An impact mixed but not yet out of the limiter's look-ahead.
struct PendingOnset {
    std::uint64_t frame;
    int tag;
    float gain;
};

// A periodic source on the rendering side: impact k begins on frame
// round(origin + (k + 1/2) * period).
struct Source {
    std::uint64_t handle = 0;  // 0 while the slot is free
    double origin = 0, period = 1;
    std::int64_t next = 0;                  // index of the next impact to begin
    std::int64_t nextFrame = 0;             // its frame
    std::uint64_t endFrame = ofSoundNever;  // no impact from here on
    // Changes of line waiting for their frames, earliest first: a tempo
    // changed again before its last change was reached keeps both.
    struct Retime {
        double origin = 0, period = 1;
        std::int64_t frame = 0;
    };
    static constexpr int maxRetimes = 4;
    Retime retimes[maxRetimes];
    int retimeCount = 0;
    ofSoundMixVoice sound;  // what each impact plays: data, channels, endPos, gain
    int tag = -1;
    std::uint64_t lastVoice = 0;  // handle of the voice the last impact started
    int liveVoices = 0;
    std::uint32_t activeIndex = 0;  // place in Mixer::activeSources while scheduled
    bool scheduled = false;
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
    ofSoundQueue<Command> commands{commandCapacity};      // main -> rendering side
    ofSoundQueue<std::uint64_t> finished{playerSlots};    // players' voices ended
    ofSoundQueue<std::uint32_t> sourcesGone{maxSources};  // source slots free again
    std::atomic<std::uint64_t> framesRendered{0};  // musical time: frames since the music began
    // Frames mixed: the limiter's look-ahead holds those from framesRendered
    // on. Requests for frames before it come too late and apply from it.
    std::atomic<std::uint64_t> mixedTo{0};
    // The output stage since the main thread last asked: the highest peak
    // that reached the limiter and the lowest gain it applied.
    std::atomic<float> stagePeak{0}, stageLowestGain{1};
    std::atomic<std::uint64_t> impactsStarted{0}, impactsRefused{0}, voicesDropped{0};
    std::atomic<int> outRate{defaultRate};
    std::atomic<bool> musicStarted{false};  // the device takes frames at its steady rate
    ClockLine line;

    // Rendering side: the audio callback, or the main thread without a device.
    std::vector<ofSoundMixVoice> voices;          // dense, capacity maxVoices, never exceeded
    std::vector<std::int32_t> where;              // voice slot -> index in voices, -1 if none
    std::vector<std::uint32_t> impactGeneration;  // per impact slot
    std::vector<std::uint32_t> freeImpactSlots;   // stack of impact slots
    std::vector<Source> sources;                  // maxSources
    std::vector<std::uint32_t> activeSources;     // slots of sources that still schedule
    std::vector<ofSoundOnset> onsets;             // capacity maxOnsets: the block's, as heard
    std::size_t onsetCount = 0;
    std::vector<PendingOnset> pending;  // capacity 2 * maxOnsets, in frame order
    std::size_t pendingCount = 0;
    std::vector<float> monoBus;  // mixFrames, the mono voices of a block
    std::unique_ptr<ofSoundLimiter> limiter;
    std::vector<float> stage;  // stereo, mixFrames plus the look-ahead: a piece on its way out
    float headroom = 1;        // the gain before the limiter, as last set
    std::unique_ptr<ofSoundClockFilter> filter;
    ofSoundStartDetector start;

    // Main thread.
    std::vector<Record> records;  // playerSlots, by slot
    std::vector<std::uint32_t> freeRecords;
    std::vector<std::uint32_t> recordGeneration;  // per player slot
    std::vector<SourceRecord> sourceRecords;      // maxSources, by slot
    std::vector<std::uint32_t> freeSources;
    std::uint64_t serial = 0, started = 0, refused = 0, lastDropped = 0;
    double offlineOrigin = 0;
    double lastPicture = 0;  // the last frame ofSoundClockPictureFrame gave
    SDL_AudioDeviceID device = 0;
    bool jack = false;  // the JACK client runs the stream instead of SDL
    // Frames the device takes per callback (for the latency); any thread.
    std::atomic<int> blockFrames{deviceFrames};
    // Time spent in the device's callbacks (benchmarks); written by the callback.
    std::atomic<std::uint64_t> callbackNanos{0}, callbackFrames{0}, callbacks{0};

    void setRate(int rate);
    Mixer() {
        voices.reserve(maxVoices);
        where.assign(voiceSlots, -1);
        impactGeneration.assign(impactSlots, 0);
        freeImpactSlots.reserve(impactSlots);
        for (std::uint32_t s = impactSlots; s-- > 0;) freeImpactSlots.push_back(playerSlots + s);
        sources.resize(maxSources);
        activeSources.reserve(maxSources);
        onsets.resize(maxOnsets);
        pending.resize(2 * maxOnsets);
        monoBus.resize(mixFrames);
        setRate(defaultRate);
        records.resize(playerSlots);
        recordGeneration.assign(playerSlots, 0);
        freeRecords.reserve(playerSlots);
        for (std::uint32_t s = playerSlots; s-- > 0;) freeRecords.push_back(s);
        sourceRecords.resize(maxSources);
        freeSources.reserve(maxSources);
        for (std::uint32_t s = maxSources; s-- > 0;) freeSources.push_back(s);
    }
};

// Main thread, while nothing renders: the output stage for a stream at `rate`
// (its look-ahead emptied, so mixing goes on from the frames rendered).
inline void Mixer::setRate(int rate) {
    limiter = std::make_unique<ofSoundLimiter>(rate);
    stage.assign(2 * std::size_t(mixFrames + limiter->delayFrames()), 0.0f);
    mixedTo.store(framesRendered.load());
    pendingCount = 0;
}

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
// Rendering side: adds a voice (its id set to a handle) on a free place; false
// when every place is taken.
bool addVoice(Mixer& m, const ofSoundMixVoice& v);
// Rendering side: the voice with this handle, or null once it has ended.
ofSoundMixVoice* findVoice(Mixer& m, std::uint64_t handle);
// Rendering side: the source requests, and the impacts of [from, to).
void applySource(Mixer& m, const Command& c);
void scheduleImpacts(Mixer& m, std::uint64_t from, std::uint64_t to);
// Rendering side: a voice of the source ended.
void sourceVoiceEnded(Mixer& m, std::int32_t source);
// Rendering side: the root of the summed squares of the running sources'
// gains (how loud they may add up to).
double sourcesLevel(const Mixer& m);
// Main thread: hands a request over (applied at once when no device is open).
// False when the queue is full and the request was dropped.
bool send(Mixer& m, const Command& c);
// Main thread: frees the records of voices and sources the rendering side has finished.
void reap(Mixer& m);

}  // namespace ofsound
