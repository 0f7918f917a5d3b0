#include "ofSoundMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofLog.h"
#include "ofSoundMixVoice.h"
#include "ofSoundRecorder.h"
#include "ofSoundVoice.h"

namespace {

constexpr int defaultRate = 48000;
constexpr int deviceFrames = 512;
constexpr std::size_t maxVoices = 1024;
// Requests waiting for an audio callback that does not come (a stalled device)
// are applied by the main thread once this many pile up.
constexpr std::size_t maxPending = 8 * maxVoices;

struct Command {
    enum Kind { Start, Stop } kind;
    std::uint64_t id;
    const ofSoundBuffer* buffer;
    double rate;  // frames of the sound per second of output, speed included
    float gain;
    int startOffset;
};

// What the main thread knows about a voice; holds the buffer alive until the
// rendering side reports the voice finished, so that side never frees memory.
struct Record {
    std::uint64_t id;
    unsigned long long playerId;
    std::string name;
    std::shared_ptr<const ofSoundBuffer> buffer;
    float gain, speed;
    bool stopping;
};

struct Mixer {
    // Guards pending, finished, deviceOpen and outRate: held only to hand over.
    std::mutex mutex;
    std::vector<Command> pending;
    std::vector<std::uint64_t> finished;
    bool deviceOpen = false;
    int outRate = defaultRate;

    // Rendering side: the audio callback, or the main thread without a device.
    std::vector<ofSoundMixVoice> voices;

    // Main thread side.
    std::vector<Record> records;
    std::vector<std::uint64_t> reaped;  // scratch for reap()
    std::uint64_t nextId = 1, started = 0;
    SDL_AudioDeviceID device = 0;

    Mixer() {
        pending.reserve(maxVoices);
        finished.reserve(4 * maxVoices);
        voices.reserve(maxVoices);
        records.reserve(maxVoices);
        reaped.reserve(4 * maxVoices);
    }
};

// Never destroyed: players and the audio callback may outlive static destruction.
Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

void finishLocked(Mixer& m, std::size_t index) {
    m.finished.push_back(m.voices[index].id);
    m.voices[index] = m.voices.back();
    m.voices.pop_back();
}

// Makes room when every slot is taken: an ending voice goes first, else the oldest.
void stealLocked(Mixer& m) {
    std::size_t victim = 0;
    for (std::size_t i = 0; i < m.voices.size(); ++i) {
        const ofSoundMixVoice& v = m.voices[i];
        bool better = v.rampLeft >= 0 && m.voices[victim].rampLeft < 0;
        bool same = (v.rampLeft >= 0) == (m.voices[victim].rampLeft >= 0);
        if (better || (same && v.id < m.voices[victim].id)) victim = i;
    }
    finishLocked(m, victim);
}

void startLocked(Mixer& m, const Command& c) {
    if (m.voices.size() >= maxVoices) stealLocked(m);
    ofSoundMixVoice v{};
    v.id = c.id;
    v.data = c.buffer->data();
    v.channels = c.buffer->channels;
    v.endPos = std::uint64_t(c.buffer->frames) << 32;
    double step = c.rate / m.outRate * 4294967296.0;
    v.step = std::max<std::uint64_t>(1, std::uint64_t(step + 0.5));
    v.gain = c.gain;
    v.rampLeft = -1;
    v.startOffset = c.startOffset;
    m.voices.push_back(v);
}

void stopLocked(Mixer& m, std::uint64_t id) {
    for (std::size_t i = 0; i < m.voices.size(); ++i) {
        ofSoundMixVoice& v = m.voices[i];
        if (v.id != id || v.rampLeft >= 0) continue;
        // A voice that has not begun yet has nothing to ramp.
        if (v.startOffset > 0) return finishLocked(m, i);
        int ramp = std::max(1, int(m.outRate * ofSoundStopRampMillis / 1000.0f + 0.5f));
        v.rampLeft = ramp;
        v.gainStep = -v.gain / float(ramp);
        return;
    }
}

void drainLocked(Mixer& m) {
    for (const Command& c : m.pending) {
        if (c.kind == Command::Start) {
            startLocked(m, c);
        } else {
            stopLocked(m, c.id);
        }
    }
    m.pending.clear();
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

void renderFrames(Mixer& m, float* out, int frames) {
    std::fill(out, out + 2 * std::size_t(frames), 0.0f);
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        drainLocked(m);
    }
    for (std::size_t i = 0; i < m.voices.size();) {
        if (ofSoundMixInto(m.voices[i], out, frames)) {
            std::lock_guard<std::mutex> lock(m.mutex);
            finishLocked(m, i);
        } else {
            ++i;
        }
    }
    softLimit(out, 2 * frames);
    // What is recorded is exactly what the device gets.
    ofSoundRecorderFeed(out, frames);
}

void audioCallback(void*, Uint8* stream, int len) {
    renderFrames(mixer(), reinterpret_cast<float*>(stream), len / int(2 * sizeof(float)));
}

// Forgets the records of voices that the rendering side has finished.
void reap(Mixer& m) {
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (m.finished.empty()) return;
        m.reaped.assign(m.finished.begin(), m.finished.end());
        m.finished.clear();
    }
    std::sort(m.reaped.begin(), m.reaped.end());
    auto gone = [&](const Record& r) {
        return std::binary_search(m.reaped.begin(), m.reaped.end(), r.id);
    };
    m.records.erase(std::remove_if(m.records.begin(), m.records.end(), gone), m.records.end());
}

// Hands a request to the rendering side. Records stay in place (no reap here),
// so callers may keep iterating over them.
void send(Mixer& m, const Command& c) {
    bool stalled = false;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.pending.push_back(c);
        // Without a device nothing else renders; applying at once keeps the
        // voice count bounded by the slots.
        if (!m.deviceOpen) drainLocked(m);
        stalled = m.deviceOpen && m.pending.size() > maxPending;
    }
    if (stalled) {
        // Locking the device keeps its callback out while we apply the requests.
        SDL_LockAudioDevice(m.device);
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            drainLocked(m);
        }
        SDL_UnlockAudioDevice(m.device);
    }
}

void stopRecord(Mixer& m, Record& r) {
    r.stopping = true;
    send(m, Command{Command::Stop, r.id, nullptr, 0, 0, 0});
}

}  // namespace

std::uint64_t ofSoundStartVoice(const ofSoundVoiceRequest& q) {
    Mixer& m = mixer();
    if (!q.buffer) return 0;
    reap(m);
    std::uint64_t id = m.nextId++;
    ++m.started;
    m.records.push_back(Record{id, q.playerId, q.name, q.buffer, q.gain, q.speed, false});
    double rate = double(q.buffer->sampleRate) * q.speed;
    send(m, Command{Command::Start, id, q.buffer.get(), rate, q.gain,
                    std::max(0, q.startOffsetFrames)});
    return id;
}

void ofSoundStopVoice(std::uint64_t voiceId) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.id == voiceId && !r.stopping) return stopRecord(m, r);
    }
}

void ofSoundStopPlayerVoices(unsigned long long playerId) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.playerId == playerId && !r.stopping) stopRecord(m, r);
    }
}

bool ofSoundPlayerSounding(unsigned long long playerId) {
    Mixer& m = mixer();
    reap(m);
    return std::any_of(m.records.begin(), m.records.end(),
                       [&](const Record& r) { return r.playerId == playerId && !r.stopping; });
}

bool ofSoundStartDevice() {
    Mixer& m = mixer();
    if (m.device) return true;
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
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.outRate = have.freq;
        m.deviceOpen = true;
    }
    m.device = dev;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void ofSoundShutdown() {
    Mixer& m = mixer();
    ofSoundStopRecording();
    if (!m.device) return;
    // Closing waits for a running callback, so the voices are ours afterwards.
    SDL_CloseAudioDevice(m.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.device = 0;
    std::lock_guard<std::mutex> lock(m.mutex);
    m.deviceOpen = false;
    drainLocked(m);
}

int ofSoundGetSampleRate() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.outRate;
}

void ofSoundRender(float* out, int frames) {
    Mixer& m = mixer();
    if (!out || frames <= 0) return;
    if (m.device) {
        ofLogError() << "sound: ofSoundRender while the audio device is open; rendering silence";
        std::fill(out, out + 2 * std::size_t(frames), 0.0f);
        return;
    }
    renderFrames(m, out, frames);
    reap(m);
}

std::vector<ofSoundVoiceInfo> ofSoundGetVoices() {
    Mixer& m = mixer();
    reap(m);
    std::vector<ofSoundVoiceInfo> out;
    out.reserve(m.records.size());
    for (const Record& r : m.records) {
        out.push_back(ofSoundVoiceInfo{r.playerId, r.name, r.gain, r.speed, r.stopping});
    }
    return out;
}

std::uint64_t ofSoundGetVoicesStarted() {
    return mixer().started;
}

void ofSoundResetForTesting() {
    Mixer& m = mixer();
    if (m.device) SDL_LockAudioDevice(m.device);
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        m.pending.clear();
        m.finished.clear();
        m.voices.clear();
    }
    m.records.clear();
    if (m.device) SDL_UnlockAudioDevice(m.device);
}
