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

// Frees the voice's place: a player's voice is reported to the main thread,
// an impact's slot goes back to the rendering side's own stack.
void finish(Mixer& m, std::size_t index) {
    const ofSoundMixVoice& v = m.voices[index];
    const std::uint32_t slot = slotOf(v.id);
    m.where[slot] = -1;
    if (slot < playerSlots) {
        // Cannot fail: a player's voice holds one of playerSlots records.
        m.finished.push(v.id);
    } else {
        m.freeImpactSlots.push_back(slot);
        sourceVoiceEnded(m, v.source);
    }
    if (index + 1 != m.voices.size()) {
        m.voices[index] = m.voices.back();
        m.where[slotOf(m.voices[index].id)] = std::int32_t(index);
    }
    m.voices.pop_back();
}

void stop(Mixer& m, std::uint64_t id, std::uint64_t frame) {
    ofSoundMixVoice* v = findVoice(m, id);
    if (v && v->rampLeft < 0) v->stopFrame = std::min(v->stopFrame, frame);
}

// Withdraws what has not happened yet at `from` (never earlier than the block
// about to be rendered): the whole voice if it has not begun, else its stop.
void cancel(Mixer& m, std::uint64_t id, std::uint64_t from) {
    from = std::max(from, m.mixedTo.load(std::memory_order_relaxed));
    ofSoundMixVoice* v = findVoice(m, id);
    if (!v) return;
    if (v->startFrame >= from) return finish(m, std::size_t(m.where[slotOf(id)]));
    if (v->rampLeft < 0 && v->stopFrame != ofSoundNever && v->stopFrame >= from) {
        v->stopFrame = ofSoundNever;
    }
}

// Frames already mixed are out of reach: a start or stop asked for one of
// them (or for "at once") happens on the first frame mixed next.
void apply(Mixer& m, const Command& c) {
    const std::uint64_t next = m.mixedTo.load(std::memory_order_relaxed);
    switch (c.kind) {
        case Command::Start: {
            ofSoundMixVoice v = c.voice;
            v.startFrame = std::max(c.voice.startFrame, next);
            if (!addVoice(m, v)) {
                m.voicesDropped.fetch_add(1, std::memory_order_relaxed);
                m.finished.push(v.id);
            }
            break;
        }
        case Command::Stop:
            stop(m, c.id, std::max(c.frame, next));
            break;
        case Command::Cancel:
            cancel(m, c.id, c.frame);
            break;
        default:
            applySource(m, c);
            break;
    }
}

// The headroom rule: the running sources together may reach a level of 1.5
// (the root of their summed squared gains, the level their sum has when
// impacts fall at random); above it the whole mix is scaled down to it, so
// that a busy scene leaves the limiter only its peaks (the README's busy
// scene: 4 dB down, its peaks then 2.5 dB into the limiter, where without
// the rule they went 6.5 dB in). One ball at full volume has a level of
// 0.2, so scenes of up to 56 such balls keep their level exactly. The gain
// glides (time constant 100 ms) and ramps within each piece, so it never
// clicks.
constexpr double headroomLevel = 1.5, headroomMillis = 100.0;

void applyHeadroom(Mixer& m, float* stereo, int frames) {
    const double level = sourcesLevel(m);
    const double target = level > headroomLevel ? headroomLevel / level : 1.0;
    const double share = 1.0 - std::exp(-frames * 1000.0 / (headroomMillis * m.outRate.load()));
    const float from = m.headroom;
    float to = float(from + (target - from) * share);
    // Settled within a float's step: exactly the target, so 1 stays 1.
    if (std::fabs(to - float(target)) < 1e-6f) to = float(target);
    m.headroom = to;
    float peak = m.stagePeak.load(std::memory_order_relaxed);
    const float step = (to - from) / float(frames);
    for (int i = 0; i < frames; ++i) {
        const float g = from == to ? to : from + step * float(i + 1);
        stereo[2 * i] *= g;
        stereo[2 * i + 1] *= g;
        peak = std::max(peak, std::max(std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1])));
    }
    m.stagePeak.store(peak, std::memory_order_relaxed);
}

// The impacts whose frames the block [start, start + frames) lets out, moved
// from the pending list into the block's list.
void releaseOnsets(Mixer& m, std::uint64_t start, int frames) {
    const std::uint64_t end = start + std::uint64_t(frames);
    std::size_t k = 0;
    m.onsetCount = 0;
    for (; k < m.pendingCount && m.pending[k].frame < end; ++k) {
        if (m.onsetCount >= maxOnsets) continue;
        const PendingOnset& p = m.pending[k];
        m.onsets[m.onsetCount++] = ofSoundOnset{int(p.frame - start), p.tag, p.gain};
    }
    std::copy(m.pending.begin() + std::ptrdiff_t(k),
              m.pending.begin() + std::ptrdiff_t(m.pendingCount), m.pending.begin());
    m.pendingCount -= k;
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

// Until the stream takes frames at its steady rate nothing is rendered and
// musical time stands at frame 0; from then on every callback renders the
// next frames of the music, so a device that takes no frames stops it.
void deviceRender(Mixer& m, float* out, int frames) {
    const double now = ofGetElapsedTimeMillisPrecise();
    if (!m.musicStarted.load(std::memory_order_relaxed)) {
        if (!m.start.update(now, frames)) {
            m.onsetCount = 0;
            std::fill(out, out + 2 * std::size_t(frames), 0.0f);
            return;
        }
        m.musicStarted.store(true, std::memory_order_release);
    }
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

// The recorder's state is made here too, so that the first callback
// allocates nothing.
void startClock(Mixer& m, int rate) {
    ofSoundRecorderPrepare();
    m.setRate(rate);
    m.start = ofSoundStartDetector(double(rate));
    m.musicStarted.store(false);
    m.lastPicture = 0;
    m.outRate.store(rate);
    m.filter = std::make_unique<ofSoundClockFilter>(1000.0 / rate);
    ofSoundClockFilter start(1000.0 / rate);
    start.frame0 = m.framesRendered.load();
    start.millis0 = ofGetElapsedTimeMillisPrecise();
    publish(m.line, start);
}

bool addVoice(Mixer& m, const ofSoundMixVoice& v) {
    if (m.voices.size() >= maxVoices) return false;
    m.where[slotOf(v.id)] = std::int32_t(m.voices.size());
    m.voices.push_back(v);
    return true;
}

ofSoundMixVoice* findVoice(Mixer& m, std::uint64_t handle) {
    const std::uint32_t slot = slotOf(handle);
    if (slot >= voiceSlots || m.where[slot] < 0) return nullptr;
    ofSoundMixVoice& v = m.voices[std::size_t(m.where[slot])];
    return v.id == handle ? &v : nullptr;
}

void applyWaiting(Mixer& m) {
    Command c;
    while (m.commands.pop(c)) apply(m, c);
}

// The one output path: requests, voices, headroom, limiter. Everything the
// listener hears leaves through `out` here. The voices are mixed the
// limiter's look-ahead ahead of the output, so frame F of the output is
// stream frame F: a voice, an impact's note and a picture keep their frames.
void renderBlock(Mixer& m, float* out, int frames) {
    applyWaiting(m);
    const std::uint64_t blockStart = m.framesRendered.load(std::memory_order_relaxed);
    const int delay = m.limiter->delayFrames();
    float* stage = m.stage.data();
    for (int at = 0; at < frames;) {
        const int n = std::min(mixFrames, frames - at);
        const std::uint64_t from = m.mixedTo.load(std::memory_order_relaxed);
        const std::uint64_t to = blockStart + std::uint64_t(at + n + delay);
        // n frames, or n and the look-ahead's on the first piece after a reset.
        const int count = int(to - from);
        std::fill(stage, stage + 2 * std::size_t(count), 0.0f);
        scheduleImpacts(m, from, to);
        for (int k = 0; k < count; k += mixFrames) {
            mixVoices(m, stage + 2 * k, std::min(mixFrames, count - k), from + std::uint64_t(k));
        }
        applyHeadroom(m, stage, count);
        m.limiter->process(stage, count);
        // The limiter's first frames after a reset are the silence it began with.
        std::copy(stage + 2 * (count - n), stage + 2 * count, out + 2 * at);
        m.mixedTo.store(to, std::memory_order_relaxed);
        at += n;
    }
    const float lowest = m.limiter->takeLowestGain();
    if (lowest < m.stageLowestGain.load(std::memory_order_relaxed)) {
        m.stageLowestGain.store(lowest, std::memory_order_relaxed);
    }
    releaseOnsets(m, blockStart, frames);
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
    std::vector<const Record*> live;
    for (const Record& r : m.records) {
        if (r.id != 0) live.push_back(&r);
    }
    std::sort(live.begin(), live.end(),
              [](const Record* a, const Record* b) { return a->serial < b->serial; });
    std::vector<ofSoundVoiceInfo> out;
    out.reserve(live.size());
    for (const Record* p : live) {
        const Record& r = *p;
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
    Mixer& m = mixer();
    return m.refused + m.voicesDropped.load() + m.impactsRefused.load();
}

ofSoundStageReport ofSoundTakeStageReport() {
    Mixer& m = mixer();
    const float peak = m.stagePeak.exchange(0.0f), lowest = m.stageLowestGain.exchange(1.0f);
    auto db = [](float x) { return 20.0f * std::log10(std::max(x, 1e-30f)); };
    return ofSoundStageReport{db(peak), -db(lowest), -db(m.headroom)};
}

int ofSoundBlockOnsets(const ofSoundOnset** onsets) {
    Mixer& m = mixer();
    if (onsets) *onsets = m.onsets.data();
    return int(m.onsetCount);
}

namespace {

// Forgets the last voice as the rendering side would, keeping the slot stacks whole.
void finishForTesting(Mixer& m) {
    const std::uint32_t slot = slotOf(m.voices.back().id);
    m.where[slot] = -1;
    if (slot >= playerSlots) m.freeImpactSlots.push_back(slot);
    m.voices.pop_back();
}

}  // namespace

void ofSoundResetForTesting() {
    Mixer& m = mixer();
    if (m.device) SDL_LockAudioDevice(m.device);
    m.commands.clear();
    m.finished.clear();
    m.sourcesGone.clear();
    while (!m.voices.empty()) finishForTesting(m);
    for (Source& s : m.sources) s = Source{};
    m.activeSources.clear();
    m.onsetCount = 0;
    for (std::uint32_t s = 0; s < playerSlots; ++s) m.records[s] = Record{};
    m.freeRecords.clear();
    for (std::uint32_t s = playerSlots; s-- > 0;) m.freeRecords.push_back(s);
    for (SourceRecord& r : m.sourceRecords) {
        r.sounds.clear();
        r.inUse = false;
    }
    m.freeSources.clear();
    for (std::uint32_t s = maxSources; s-- > 0;) m.freeSources.push_back(s);
    m.finished.clear();
    m.sourcesGone.clear();
    m.pendingCount = 0;
    if (!deviceOpen(m)) {
        m.framesRendered.store(0);
        m.offlineOrigin = 0;
        m.headroom = 1;
        m.setRate(m.outRate.load());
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
    std::uint64_t mixed = m.mixedTo.load(std::memory_order_acquire);
    return deviceOpen(m) ? mixed + std::uint64_t(m.blockFrames.load()) : mixed;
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

// The device holds about one block beyond the one being rendered (the sound
// server is asked for a buffer of one block), so the frame heard at a moment
// lies about one block behind the line's frame for it.
double ofSoundClockPictureFrame(double displayMillis) {
    Mixer& m = mixer();
    if (!deviceOpen(m))
        return std::max(0.0, ofSoundClockMillisToFrame(ofGetElapsedTimeMillisPrecise()));
    const double now = ofGetElapsedTimeMillisPrecise() + displayMillis;
    if (!m.musicStarted.load(std::memory_order_acquire)) return 0;
    const double rendered = double(m.framesRendered.load(std::memory_order_acquire));
    double f = ofSoundClockMillisToFrame(now) - m.blockFrames.load();
    f = std::min(f, rendered);
    m.lastPicture = std::max(m.lastPicture, f);
    return m.lastPicture;
}

bool ofSoundClockMusicStarted() {
    Mixer& m = mixer();
    return !deviceOpen(m) || m.musicStarted.load(std::memory_order_acquire);
}

double ofSoundClockStartMillis() {
    Mixer& m = mixer();
    return m.musicStarted.load(std::memory_order_acquire) ? m.start.waitedMillis() : 0;
}

bool ofSoundClockWaitForRequests(double maxMillis) {
    Mixer& m = mixer();
    const double until = ofGetElapsedTimeMillisPrecise() + maxMillis;
    while (deviceOpen(m) && m.commands.count() > 0) {
        if (ofGetElapsedTimeMillisPrecise() >= until) return false;
        SDL_Delay(1);
    }
    return true;
}

void ofSoundClockSetOfflineOrigin(double millis) {
    mixer().offlineOrigin = millis;
}

int ofSoundLookAheadFrames() {
    return mixer().limiter->delayFrames();
}
