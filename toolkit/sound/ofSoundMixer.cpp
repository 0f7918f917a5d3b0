#include "ofSoundMixer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ofAppState.h"
#include "ofLog.h"
#include "ofSoundMixerState.h"
#include "ofSoundRecorder.h"

namespace ofsound {

Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

namespace {

void finish(Mixer& m, std::size_t index) {
    // Cannot fail: every voice has a record, and records are capped at the
    // queue's size (see maxRecords).
    m.finished.push(m.voices[index].id);
    m.voices[index] = m.voices.back();
    m.voices.pop_back();
}

// Makes room when every slot is taken: an ending voice goes first, else the oldest.
void steal(Mixer& m) {
    std::size_t victim = 0;
    for (std::size_t i = 0; i < m.voices.size(); ++i) {
        const ofSoundMixVoice& v = m.voices[i];
        bool better = v.rampLeft >= 0 && m.voices[victim].rampLeft < 0;
        bool same = (v.rampLeft >= 0) == (m.voices[victim].rampLeft >= 0);
        if (better || (same && v.id < m.voices[victim].id)) victim = i;
    }
    finish(m, victim);
}

ofSoundMixVoice* find(Mixer& m, std::uint64_t id, std::size_t& index) {
    for (index = 0; index < m.voices.size(); ++index) {
        if (m.voices[index].id == id) return &m.voices[index];
    }
    return nullptr;
}

void stop(Mixer& m, std::uint64_t id, std::uint64_t frame) {
    std::size_t i;
    ofSoundMixVoice* v = find(m, id, i);
    if (v && v->rampLeft < 0) v->stopFrame = std::min(v->stopFrame, frame);
}

// Withdraws what has not happened yet at `from` (never earlier than the block
// about to be rendered): the whole voice if it has not begun, else its stop.
void cancel(Mixer& m, std::uint64_t id, std::uint64_t from) {
    from = std::max(from, m.framesRendered.load(std::memory_order_relaxed));
    std::size_t i;
    ofSoundMixVoice* v = find(m, id, i);
    if (!v) return;
    if (v->startFrame >= from) return finish(m, i);
    if (v->rampLeft < 0 && v->stopFrame != ofSoundNever && v->stopFrame >= from) {
        v->stopFrame = ofSoundNever;
    }
}

// Frames already rendered are out of reach: a start or stop asked for one of
// them (or for "at once") happens on the first frame of the coming block.
void apply(Mixer& m, const Command& c) {
    const std::uint64_t next = m.framesRendered.load(std::memory_order_relaxed);
    switch (c.kind) {
        case Command::Start:
            if (m.voices.size() >= maxVoices) steal(m);
            m.voices.push_back(c.voice);
            m.voices.back().startFrame = std::max(c.voice.startFrame, next);
            break;
        case Command::Stop:
            stop(m, c.id, std::max(c.frame, next));
            break;
        case Command::Cancel:
            cancel(m, c.id, c.frame);
            break;
    }
}

// Quiet material passes untouched; peaks above the knee bend smoothly toward 1.
void softLimit(float* out, int samples) {
    constexpr float knee = 0.9f, room = 1.0f - knee;
    for (int i = 0; i < samples; ++i) {
        float a = std::fabs(out[i]);
        if (a <= knee) continue;
        float bent = knee + room * std::tanh((a - knee) / room);
        out[i] = std::copysign(bent, out[i]);
    }
}

// Sums the voices into frames of out that begin at stream frame start: the
// stereo ones directly, the mono ones on the mono bus, added to both sides
// at the end.
void mixVoices(Mixer& m, float* out, int frames, std::uint64_t start) {
    float* mono = m.monoBus.data();
    std::fill(mono, mono + frames, 0.0f);
    for (std::size_t i = 0; i < m.voices.size();) {
        if (ofSoundMixInto(m.voices[i], out, mono, frames, start)) {
            finish(m, i);
        } else {
            ++i;
        }
    }
    for (int i = 0; i < frames; ++i) {
        out[2 * i] += mono[i];
        out[2 * i + 1] += mono[i];
    }
}

void publish(ClockLine& line, const ofSoundClockFilter& f) {
    std::uint32_t s = line.sequence.load(std::memory_order_relaxed);
    line.sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    line.frame0.store(f.frame0, std::memory_order_relaxed);
    line.millis0.store(f.millis0, std::memory_order_relaxed);
    line.millisPerFrame.store(f.millisPerFrame, std::memory_order_relaxed);
    line.sequence.store(s + 2, std::memory_order_release);
}

void audioCallback(void*, Uint8* stream, int len) {
    const std::uint64_t start = steadyNanos();
    const int frames = len / int(2 * sizeof(float));
    deviceRender(mixer(), reinterpret_cast<float*>(stream), frames);
    countCallback(mixer(), start, frames);
}

ofSoundBackend backendChoice = ofSoundBackend::Auto;

}  // namespace

void deviceRender(Mixer& m, float* out, int frames) {
    double now = ofGetElapsedTimeMillisPrecise();
    m.filter->update(now, m.framesRendered.load(std::memory_order_relaxed));
    publish(m.line, *m.filter);
    renderBlock(m, out, frames);
}

std::uint64_t steadyNanos() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void countCallback(Mixer& m, std::uint64_t startNanos, int frames) {
    m.callbackNanos.fetch_add(steadyNanos() - startNanos, std::memory_order_relaxed);
    m.callbackFrames.fetch_add(std::uint64_t(frames), std::memory_order_relaxed);
    m.callbacks.fetch_add(1, std::memory_order_relaxed);
}

void startClock(Mixer& m, int rate) {
    m.outRate.store(rate);
    m.filter = std::make_unique<ofSoundClockFilter>(1000.0 / rate);
    ofSoundClockFilter start(1000.0 / rate);
    start.frame0 = m.framesRendered.load();
    start.millis0 = ofGetElapsedTimeMillisPrecise();
    publish(m.line, start);
}

void applyWaiting(Mixer& m) {
    Command c;
    while (m.commands.pop(c)) apply(m, c);
}

// The one output path: requests, voices, limiter. Everything the listener hears
// leaves through `out` here.
void renderBlock(Mixer& m, float* out, int frames) {
    std::fill(out, out + 2 * std::size_t(frames), 0.0f);
    applyWaiting(m);
    const std::uint64_t blockStart = m.framesRendered.load(std::memory_order_relaxed);
    const int busFrames = int(m.monoBus.size());
    for (int at = 0; at < frames; at += busFrames) {
        mixVoices(m, out + 2 * at, std::min(busFrames, frames - at),
                  blockStart + std::uint64_t(at));
    }
    softLimit(out, 2 * frames);
    // What is recorded is exactly what the device gets.
    ofSoundRecorderFeed(out, frames);
    m.framesRendered.store(blockStart + std::uint64_t(frames), std::memory_order_release);
}

}  // namespace ofsound

using namespace ofsound;

void ofSoundSetBackend(ofSoundBackend backend) {
    backendChoice = backend;
}

bool ofSoundParseBackend(const std::string& name, ofSoundBackend& out) {
    if (name == "jack")
        out = ofSoundBackend::Jack;
    else if (name == "sdl")
        out = ofSoundBackend::Sdl;
    else if (name == "auto")
        out = ofSoundBackend::Auto;
    else
        return false;
    return true;
}

const char* ofSoundDeviceName() {
    Mixer& m = mixer();
    return m.jack ? "jack" : m.device ? "sdl" : "";
}

bool ofSoundStartDevice() {
    Mixer& m = mixer();
    if (deviceOpen(m)) return true;
    if (backendChoice != ofSoundBackend::Sdl) {
        const bool asked = backendChoice == ofSoundBackend::Jack;
        if (jackStart(m)) return true;
        if (asked) ofLogWarning() << "sound: JACK was asked for but no JACK server runs; using SDL";
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ofLogWarning() << "sound: no audio system (" << SDL_GetError() << "); playing silently";
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = defaultRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = deviceFrames;
    want.callback = audioCallback;
    SDL_AudioDeviceID dev =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev) {
        ofLogWarning() << "sound: no audio device (" << SDL_GetError() << "); playing silently";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The callback is not called before the device is unpaused, so the clock
    // and the voices are still the main thread's here.
    applyWaiting(m);
    startClock(m, have.freq);
    m.blockFrames.store(have.samples);
    m.device = dev;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void ofSoundShutdown() {
    Mixer& m = mixer();
    ofSoundStopRecording();
    if (m.jack) {
        jackStop(m);
        m.jack = false;
        applyWaiting(m);
        reap(m);
        return;
    }
    if (!m.device) return;
    // Closing waits for a running callback, so the voices are ours afterwards.
    SDL_CloseAudioDevice(m.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.device = 0;
    applyWaiting(m);
    reap(m);
}

ofSoundCallbackCost ofSoundGetCallbackCost() {
    Mixer& m = mixer();
    return ofSoundCallbackCost{double(m.callbackNanos.load()) * 1e-9, m.callbackFrames.load(),
                               m.callbacks.load()};
}

int ofSoundGetSampleRate() {
    return mixer().outRate.load();
}

void ofSoundRender(float* out, int frames) {
    Mixer& m = mixer();
    if (!out || frames <= 0) return;
    if (deviceOpen(m)) {
        ofLogError() << "sound: ofSoundRender while the audio device is open; rendering silence";
        std::fill(out, out + 2 * std::size_t(frames), 0.0f);
        return;
    }
    renderBlock(m, out, frames);
    reap(m);
}

std::vector<ofSoundVoiceInfo> ofSoundGetVoices() {
    Mixer& m = mixer();
    reap(m);
    std::vector<ofSoundVoiceInfo> out;
    out.reserve(m.records.size());
    for (const Record& r : m.records) {
        bool stopping = r.cancelled || r.stopFrame != ofSoundNever;
        out.push_back(ofSoundVoiceInfo{r.playerId, r.name, r.gain, r.speed, stopping, r.startFrame,
                                       r.cancelled ? r.startFrame : r.stopFrame});
    }
    return out;
}

std::uint64_t ofSoundGetVoicesStarted() {
    return mixer().started;
}

std::uint64_t ofSoundGetVoicesRefused() {
    return mixer().refused;
}

void ofSoundResetForTesting() {
    Mixer& m = mixer();
    if (m.device) SDL_LockAudioDevice(m.device);
    m.commands.clear();
    m.finished.clear();
    m.voices.clear();
    m.records.clear();
    if (!deviceOpen(m)) {
        m.framesRendered.store(0);
        m.offlineOrigin = 0;
    }
    if (m.device) SDL_UnlockAudioDevice(m.device);
}

// --- the audio clock -----------------------------------------------------------

namespace {

struct Line {
    std::uint64_t frame0;
    double millis0, millisPerFrame;
};

Line currentLine(Mixer& m) {
    if (!deviceOpen(m)) return Line{0, m.offlineOrigin, 1000.0 / m.outRate.load()};
    const ClockLine& l = m.line;
    for (;;) {
        std::uint32_t before = l.sequence.load(std::memory_order_acquire);
        Line out{l.frame0.load(std::memory_order_relaxed),
                 l.millis0.load(std::memory_order_relaxed),
                 l.millisPerFrame.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && l.sequence.load(std::memory_order_relaxed) == before) return out;
    }
}

}  // namespace

std::uint64_t ofSoundClockFramesRendered() {
    return mixer().framesRendered.load(std::memory_order_acquire);
}

std::uint64_t ofSoundClockEarliestFrame() {
    Mixer& m = mixer();
    std::uint64_t rendered = m.framesRendered.load(std::memory_order_acquire);
    return deviceOpen(m) ? rendered + std::uint64_t(m.blockFrames.load()) : rendered;
}

double ofSoundClockFrameToMillis(double frame) {
    Line l = currentLine(mixer());
    return l.millis0 + (frame - double(l.frame0)) * l.millisPerFrame;
}

double ofSoundClockMillisToFrame(double millis) {
    Line l = currentLine(mixer());
    return double(l.frame0) + (millis - l.millis0) / l.millisPerFrame;
}

std::uint64_t ofSoundClockFrameAt(double millis) {
    return std::uint64_t(std::max(0.0, std::floor(ofSoundClockMillisToFrame(millis) + 0.5)));
}

double ofSoundClockBlockMillis() {
    Mixer& m = mixer();
    return m.blockFrames.load() * 1000.0 / m.outRate.load();
}

// The margin covers how far a callback may come early against the smoothed
// line (a sound server that asks for two blocks at once) plus the moment
// between reading the clock and queueing the request.
double ofSoundClockLatencyMillis() {
    constexpr double jitterMarginMillis = 5.0;
    return ofSoundClockBlockMillis() + jitterMarginMillis;
}

void ofSoundClockSetOfflineOrigin(double millis) {
    mixer().offlineOrigin = millis;
}
