// The JACK device: a client on a server that already runs, rendering the mix
// in its process callback through the same path as SDL's device, with the MIDI
// port beside it. The process callback takes no lock, allocates nothing and
// makes no system call: the buffers are made before the client starts, and
// the main thread talks to it through atomics only.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ofLog.h"
#include "ofSoundMidi.h"
#include "ofSoundMixer.h"
#include "ofSoundMixerState.h"
#include "ofSoundOnsets.h"

namespace ofsound {

namespace {

constexpr int chunkFrames = 2048;  // rendered at a time; longer periods take several
constexpr int maxEvents = 2048;    // MIDI events a chunk may make

// The clock's line from the main thread, under a sequence count.
struct ClockHandoff {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> on{false};
    std::atomic<double> frame0{0}, beat0{0}, framesPerBeat{0};
};

struct Jack {
    jack_client_t* client = nullptr;
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    jack_port_t* midi = nullptr;
    float interleaved[2 * chunkFrames];
    ofMidiEvent events[maxEvents];
    ofMidiMap map;  // the main thread's copy is taken at start
    std::unique_ptr<ofMidiSender> sender;
    std::uint32_t clockSeen = ~0u;  // rendering side: the handoff last taken
    std::atomic<bool> endRequested{false}, ended{false}, serverGone{false};
    std::atomic<std::uint64_t> dropped{0};
};

Jack& jack() {
    static Jack* j = new Jack;
    return *j;
}

ofMidiMap& pendingMap() {
    static ofMidiMap* map = new ofMidiMap;
    return *map;
}

ClockHandoff& clockHandoff() {
    static ClockHandoff* h = new ClockHandoff;
    return *h;
}

// Takes a new clock line if one was handed over and its copy is whole; a copy
// that overlapped a write is taken next period instead.
void takeClock(Jack& j) {
    ClockHandoff& h = clockHandoff();
    const std::uint32_t before = h.sequence.load(std::memory_order_acquire);
    if (before == j.clockSeen || (before & 1)) return;
    ofMidiBeatLine line{h.frame0.load(std::memory_order_relaxed),
                        h.beat0.load(std::memory_order_relaxed),
                        h.framesPerBeat.load(std::memory_order_relaxed)};
    const bool on = h.on.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (h.sequence.load(std::memory_order_relaxed) != before) return;
    j.clockSeen = before;
    if (line.framesPerBeat <= 0) line.framesPerBeat = 60.0 * ofSoundGetSampleRate() / 120.0;
    j.sender->setClock(on, line);
}

// The chunk's impacts as notes, placed `at` frames into the period.
void sendMidi(Jack& j, void* port, std::uint64_t start, int frames, int at, bool last) {
    j.sender->begin(start, frames, j.events, maxEvents);
    const ofSoundOnset* onsets = nullptr;
    const int n = ofSoundBlockOnsets(&onsets);
    for (int i = 0; i < n; ++i) j.sender->onset(onsets[i].offset, onsets[i].tag, onsets[i].gain);
    const bool ending = last && j.endRequested.load(std::memory_order_acquire);
    const int count = ending ? j.sender->endAllOff(frames - 1) : j.sender->end();
    std::uint64_t lost = j.sender->dropped();
    for (int i = 0; i < count; ++i) {
        const ofMidiEvent& e = j.events[i];
        if (jack_midi_event_write(port, jack_nframes_t(at + e.offset), e.bytes, e.size) != 0) {
            ++lost;
        }
    }
    j.dropped.store(lost, std::memory_order_relaxed);
    if (ending) j.ended.store(true, std::memory_order_release);
}

int process(jack_nframes_t nframes, void*) {
    const std::uint64_t begun = steadyNanos();
    Jack& j = jack();
    Mixer& m = mixer();
    auto* left = static_cast<float*>(jack_port_get_buffer(j.left, nframes));
    auto* right = static_cast<float*>(jack_port_get_buffer(j.right, nframes));
    void* midi = jack_port_get_buffer(j.midi, nframes);
    jack_midi_clear_buffer(midi);
    const bool quiet = j.ended.load(std::memory_order_acquire);
    if (!quiet) takeClock(j);
    for (int at = 0; at < int(nframes); at += chunkFrames) {
        const int n = std::min(chunkFrames, int(nframes) - at);
        const std::uint64_t start = m.framesRendered.load(std::memory_order_relaxed);
        deviceRender(m, j.interleaved, n);
        for (int i = 0; i < n; ++i) {
            left[at + i] = j.interleaved[2 * i];
            right[at + i] = j.interleaved[2 * i + 1];
        }
        if (!quiet) sendMidi(j, midi, start, n, at, at + n >= int(nframes));
    }
    countCallback(m, begun, int(nframes));
    return 0;
}

int bufferSize(jack_nframes_t nframes, void*) {
    mixer().blockFrames.store(int(nframes));
    return 0;
}

void serverGone(void*) {
    jack().serverGone.store(true);
}

// libjack reports a missing server on stderr; the caller says it in one line.
void quietError(const char*) {}

void logError(const char* message) {
    ofLogWarning() << "sound: jack: " << message;
}

void connectOutputs(Jack& j) {
    const char** playback = jack_get_ports(j.client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | JackPortIsInput);
    if (!playback || !playback[0]) {
        ofLogNotice() << "sound: jack: no system playback ports; the outputs stay unconnected";
    } else {
        const char* second = playback[1] ? playback[1] : playback[0];
        jack_connect(j.client, jack_port_name(j.left), playback[0]);
        jack_connect(j.client, jack_port_name(j.right), second);
    }
    if (playback) jack_free(playback);
}

void closeClient(Jack& j) {
    if (j.client) jack_client_close(j.client);
    j.client = nullptr;
    j.left = j.right = j.midi = nullptr;
}

bool registerPorts(Jack& j) {
    j.left = jack_port_register(j.client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    j.right =
        jack_port_register(j.client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    j.midi = jack_port_register(j.client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    return j.left && j.right && j.midi;
}

}  // namespace

bool jackStart(Mixer& m) {
    Jack& j = jack();
    // Looking for a server that is not there makes libjack print several
    // lines; the caller says it in one, where the musician asked for JACK.
    jack_set_error_function(quietError);
    jack_set_info_function(quietError);
    jack_status_t status{};
    j.client = jack_client_open("orbiloom", JackNoStartServer, &status);
    if (!j.client) return false;
    jack_set_error_function(logError);
    if (!registerPorts(j)) {
        ofLogWarning() << "sound: jack: cannot make the output ports; using SDL";
        closeClient(j);
        return false;
    }
    applyWaiting(m);
    const int rate = int(jack_get_sample_rate(j.client));
    startClock(m, rate);
    m.blockFrames.store(int(jack_get_buffer_size(j.client)));
    j.map = pendingMap();
    j.sender = std::make_unique<ofMidiSender>(j.map, rate);
    j.clockSeen = ~0u;
    j.endRequested = false;
    j.ended = false;
    jack_set_process_callback(j.client, process, nullptr);
    jack_set_buffer_size_callback(j.client, bufferSize, nullptr);
    jack_on_shutdown(j.client, serverGone, nullptr);
    // From here on the callback may run, so the voices are its own.
    m.jack = true;
    if (jack_activate(j.client) != 0) {
        m.jack = false;
        ofLogWarning() << "sound: jack: the client could not start; using SDL";
        closeClient(j);
        return false;
    }
    connectOutputs(j);
    ofLogNotice() << "sound: playing through JACK as " << jack_get_client_name(j.client) << " at "
                  << rate << " Hz, " << m.blockFrames.load() << " frames a period";
    return true;
}

void jackStop(Mixer&) {
    Jack& j = jack();
    if (!j.client) return;
    // The last period sends every note-off; wait a few periods for it.
    j.endRequested.store(true, std::memory_order_release);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!j.ended.load(std::memory_order_acquire) && !j.serverGone.load() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!j.ended.load() && !j.serverGone.load()) {
        ofLogWarning() << "sound: jack: the server took no period at the end; notes may hang";
    }
    // Deactivating waits for a running callback, so the voices are ours afterwards.
    jack_deactivate(j.client);
    closeClient(j);
}

}  // namespace ofsound

using namespace ofsound;

void ofSoundSetMidiMap(const ofMidiMap& map) {
    pendingMap() = map;
}

void ofSoundSetMidiClock(bool on, const ofMidiBeatLine& line) {
    ClockHandoff& h = clockHandoff();
    const std::uint32_t s = h.sequence.load(std::memory_order_relaxed);
    h.sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    h.on.store(on, std::memory_order_relaxed);
    h.frame0.store(line.frame0, std::memory_order_relaxed);
    h.beat0.store(line.beat0, std::memory_order_relaxed);
    h.framesPerBeat.store(line.framesPerBeat, std::memory_order_relaxed);
    h.sequence.store(s + 2, std::memory_order_release);
}

bool ofSoundMidiOpen() {
    return jack().midi != nullptr;
}

std::uint64_t ofSoundMidiDropped() {
    return jack().dropped.load(std::memory_order_relaxed);
}
