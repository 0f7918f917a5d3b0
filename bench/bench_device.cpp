// Cost of the device's callback at 256 voices, through JACK (a dummy server of
// the benchmark's own at 48 kHz, 256 frames a period, with the MIDI port and
// its clock running) beside SDL (its dummy driver, 512 frames a callback).
// The voices are 256 periodic sources, each of its own sample id, struck
// twice a second at staggered frames: under JACK every impact also sends its
// note-on and, 100 ms later, its note-off.
// Reported per 256 frames rendered, and as the share of the period's time the
// callback takes ("load"). Skipped through JACK where jackd is not installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ofSoundClock.h"
#include "ofSoundJackTestSupport.h"
#include "ofSoundMidi.h"
#include "ofSoundMixer.h"
#include "ofSoundSchedule.h"

namespace {

constexpr int voices = 256, rate = 48000;
constexpr double impactPeriod = rate / 2.0;  // frames between one source's impacts

// Ten seconds of a mono tone as 16-bit WAV, so that every voice sounds throughout.
std::string writeTone() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orbiloom-bench-device-" + std::to_string(getpid()) + ".wav"))
                                 .string();
    const int frames = 10 * rate;
    std::string s = "RIFF";
    auto put = [&s](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    put(36 + std::uint32_t(frames * 2), 4);
    s += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    s += "data";
    put(std::uint32_t(frames * 2), 4);
    for (int i = 0; i < frames; ++i) {
        put(std::uint16_t(std::int16_t(3000 * std::sin(2 * M_PI * 220 * i / rate))), 2);
    }
    std::ofstream(path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
    return path;
}

void measure(benchmark::State& state, ofSoundBackend backend) {
    ofSoundSetBackend(backend);
    // The clock runs beside the notes, at 120 beats a minute.
    ofSoundSetMidiClock(true, ofMidiBeatLine{0, 0, rate / 2.0});
    if (!ofSoundStartDevice()) {
        state.SkipWithError("no device");
        return;
    }
    const std::string tone = writeTone();
    // Each impact ends the one before it, so every source keeps one voice sounding.
    std::vector<std::unique_ptr<ofSoundSource>> sources;
    const std::uint64_t from = ofSoundClockFramesRendered() + rate / 10;
    for (int i = 0; i < voices; ++i) {
        sources.push_back(std::make_unique<ofSoundSource>());
        sources.back()->load(tone);
        sources.back()->setTag(i);
        sources.back()->setSound(1.0f / voices, 1.3f);
        sources.back()->start(double(from) + double(i) * impactPeriod / voices, impactPeriod, from);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::uint64_t impactsBefore = ofSoundGetImpactsStarted();
    const ofSoundCallbackCost before = ofSoundGetCallbackCost();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(1));
    const ofSoundCallbackCost after = ofSoundGetCallbackCost();
    const std::uint64_t impacts = ofSoundGetImpactsStarted() - impactsBefore;
    sources.clear();
    ofSoundShutdown();
    std::filesystem::remove(tone);
    const double frames = double(after.frames - before.frames);
    const double seconds = after.seconds - before.seconds;
    state.counters["us_per_256_frames"] = frames > 0 ? seconds * 1e6 * 256 / frames : 0;
    state.counters["load_pct"] = frames > 0 ? 100 * seconds / (frames / ofSoundGetSampleRate()) : 0;
    state.counters["callbacks"] = double(after.calls - before.calls);
    state.counters["impacts_per_s"] =
        seconds > 0 ? double(impacts) / double(state.iterations()) : 0;
    state.counters["midi_dropped"] = double(ofSoundMidiDropped());
}

void BM_CallbackJack(benchmark::State& state) {
    if (!ofJackTestServer::available()) {
        state.SkipWithError("jackd is not installed");
        return;
    }
    ofJackTestServer server;
    std::string error;
    if (!server.start("orbiloom-bench-" + std::to_string(getpid()), rate, 256, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    measure(state, ofSoundBackend::Jack);
}

void BM_CallbackSdl(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    measure(state, ofSoundBackend::Sdl);
}

}  // namespace

BENCHMARK(BM_CallbackJack)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackSdl)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
