/*
 * Starts a private jackd on the dummy backend as a child process, waits until a client can join
 * it, and makes it this process's default server through JACK_DEFAULT_SERVER. stop kills and reaps
 * the child and clears the variable. The recorder opens a client on that default server, registers
 * two audio inputs and a MIDI input, and connects them from another client's out_left, out_right
 * and midi_out. Its process callback copies the left channel and short MIDI events into buffers
 * sized at open. The callback publishes its counts with release stores, so the readers can take
 * copies while recording goes on.
 */
#include "ofSoundJackTestSupport.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

bool reachable() {
    jack_status_t status{};
    // JackNoStartServer makes the probe fail rather than launch a server, so false means the
    // spawned jackd does not take clients yet.
    jack_client_t* c = jack_client_open("probe", JackNoStartServer, &status);
    if (!c) return false;
    jack_client_close(c);
    return true;
}

// Installed as JACK's error and info hooks so that polling a server not yet up prints nothing.
void silent(const char*) {}

}  // namespace

bool ofJackTestServer::available() {
    return access("/usr/bin/jackd", X_OK) == 0;
}

ofJackTestServer::~ofJackTestServer() {
    stop();
}

bool ofJackTestServer::start(const std::string& name, int rate, int period, std::string& error) {
    if (!available()) {
        error = "jackd is not installed";
        return false;
    }
    const std::string r = std::to_string(rate), p = std::to_string(period);
    // argv points into r and p, which stay alive until posix_spawn has copied them.
    const char* argv[] = {"jackd", "-n",      name.c_str(), "-S",      "-d",   "dummy",
                          "-r",    r.c_str(), "-p",         p.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // jackd's stdout and stderr go to /dev/null so its messages stay out of the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns an error number, and nonzero means no child exists.
    const int failed =
        posix_spawn(&pid, "/usr/bin/jackd", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        pid = -1;
        error = "jackd did not start";
        return false;
    }
    // Set only after a successful spawn, so every later client in this process, including
    // reachable() and the recorder, joins the named server.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms. A child that already exited is reaped here and pid reset, so stop will
    // not signal it. On timeout, stop kills it.
    while (!reachable()) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            error = "jackd ended at start";
            return false;
        }
        if (std::chrono::steady_clock::now() > end) {
            stop();
            error = "jackd took no client within 10 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ofJackTestServer::stop() {
    // pid <= 0 means never started or already stopped, so a second call or the destructor's call
    // does nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // Reaping the child leaves no zombie and frees the server name before the next start.
    waitpid(pid, &status, 0);
    pid = -1;
    unsetenv("JACK_DEFAULT_SERVER");
}

struct ofJackRecorder::Impl {
    struct Event {
        std::uint64_t frame;
        std::uint8_t size;
        std::uint8_t bytes[3];
    };
    jack_client_t* client = nullptr;
    jack_port_t *left = nullptr, *right = nullptr, *midi = nullptr;
    std::vector<float> audio;
    std::vector<Event> events;
    // Only the callback writes these, and left() and midi() read them with acquire.
    std::atomic<std::size_t> frames{0}, eventCount{0};
    std::atomic<std::uint64_t> first{0};
    std::atomic<bool> started{false};

    static int process(jack_nframes_t n, void* arg) {
        Impl& r = *static_cast<Impl*>(arg);
        const std::uint64_t now = jack_last_frame_time(r.client);
        // The first period's start frame becomes firstFrame(), so audio index i is that frame plus
        // i.
        if (!r.started.load()) {
            r.first.store(now);
            r.started.store(true);
        }
        const auto* in = static_cast<const float*>(jack_port_get_buffer(r.left, n));
        std::size_t at = r.frames.load(std::memory_order_relaxed);
        // Once audio is full, later frames are dropped and frames stays at its capacity. The right
        // input is never read.
        for (jack_nframes_t i = 0; i < n && at < r.audio.size(); ++i) r.audio[at++] = in[i];
        r.frames.store(at, std::memory_order_release);
        void* midi = jack_port_get_buffer(r.midi, n);
        std::size_t count = r.eventCount.load(std::memory_order_relaxed);
        const jack_nframes_t total = jack_midi_get_event_count(midi);
        for (jack_nframes_t i = 0; i < total && count < r.events.size(); ++i) {
            jack_midi_event_t e;
            // Events that cannot be read, are empty or are longer than three bytes (such as sysex)
            // are skipped.
            if (jack_midi_event_get(&e, midi, i) != 0 || e.size == 0 || e.size > 3) continue;
            Event& out = r.events[count++];
            // Stamped with the period's start frame plus the event's offset within the period.
            out.frame = now + e.time;
            out.size = std::uint8_t(e.size);
            for (std::size_t b = 0; b < e.size; ++b) out.bytes[b] = e.buffer[b];
        }
        r.eventCount.store(count, std::memory_order_release);
        return 0;
    }
};

ofJackRecorder::ofJackRecorder() : impl(std::make_unique<Impl>()) {}

ofJackRecorder::~ofJackRecorder() {
    close();
}

bool ofJackRecorder::open(const std::string& from, double seconds, std::string& error) {
    close();
    jack_status_t status{};
    impl->client = jack_client_open("recorder", JackNoStartServer, &status);
    if (!impl->client) {
        error = "the recorder cannot reach the server";
        return false;
    }
    // For example, 2.5 s at 48000 Hz gives 120000 floats. The buffers are sized before activation,
    // so the callback never allocates.
    impl->audio.assign(std::size_t(seconds * jack_get_sample_rate(impl->client)), 0.0f);
    impl->events.assign(100000, Impl::Event{});
    impl->frames = 0;
    impl->eventCount = 0;
    impl->started = false;
    impl->left =
        jack_port_register(impl->client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    impl->right =
        jack_port_register(impl->client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    impl->midi =
        jack_port_register(impl->client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // Set before jack_activate, which must find the callback already in place.
    jack_set_process_callback(impl->client, Impl::process, impl.get());
    if (!impl->left || !impl->right || !impl->midi || jack_activate(impl->client) != 0) {
        error = "the recorder's ports did not open";
        close();
        return false;
    }
    const std::string me = jack_get_client_name(impl->client);
    // jack_connect returns nonzero on failure, and the first failure ends the chain; close then
    // drops the client with its connections.
    if (jack_connect(impl->client, (from + ":out_left").c_str(), (me + ":in_left").c_str()) ||
        jack_connect(impl->client, (from + ":out_right").c_str(), (me + ":in_right").c_str()) ||
        jack_connect(impl->client, (from + ":midi_out").c_str(), (me + ":midi_in").c_str())) {
        error = "cannot connect from " + from;
        close();
        return false;
    }
    return true;
}

void ofJackRecorder::close() {
    // The buffers are kept, so left() and midi() still return what arrived after close.
    if (!impl->client) return;
    jack_deactivate(impl->client);
    jack_client_close(impl->client);
    impl->client = nullptr;
}

std::uint64_t ofJackRecorder::firstFrame() const {
    return impl->first.load();
}

std::vector<float> ofJackRecorder::left() const {
    const std::size_t n = impl->frames.load(std::memory_order_acquire);
    return std::vector<float>(impl->audio.begin(), impl->audio.begin() + long(n));
}

std::vector<ofJackRecorder::Midi> ofJackRecorder::midi() const {
    const std::size_t n = impl->eventCount.load(std::memory_order_acquire);
    std::vector<Midi> out;
    for (std::size_t i = 0; i < n; ++i) {
        const Impl::Event& e = impl->events[i];
        out.push_back(Midi{e.frame, std::vector<std::uint8_t>(e.bytes, e.bytes + e.size)});
    }
    return out;
}

std::vector<std::string> ofJackRecorder::connections(const std::string& port) const {
    std::vector<std::string> out;
    if (!impl->client) return out;
    jack_port_t* p = jack_port_by_name(impl->client, port.c_str());
    // The array is null-terminated, or null when there are no connections, and is released with
    // jack_free.
    const char** names = p ? jack_port_get_all_connections(impl->client, p) : nullptr;
    for (int i = 0; names && names[i]; ++i) out.push_back(names[i]);
    if (names) jack_free(names);
    return out;
}

int ofJackRecorder::rate() const {
    // 0 when no client is open.
    return impl->client ? int(jack_get_sample_rate(impl->client)) : 0;
}
