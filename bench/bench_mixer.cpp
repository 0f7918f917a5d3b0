// Cost of the in-memory mixer: device-sized blocks of 512 frames with N voices
// at speed 1.3 (each playing the copy made for that speed), half of them stereo. "audio_x" is seconds of audio
// rendered per second of CPU; with 256 voices it must stay at 20 or more.
// BM_ScheduleImpact: the main thread's cost of placing one impact on a stream
// frame (stop the previous voice there, start the new one), beside 256 voices.
// BM_ElementFrames: a frame of 500 bouncing elements, with their sounds
// scheduled (Arg 1) or with no sample loaded (Arg 0); the difference per
// impact is what scheduling adds to the frame.
// BM_StopsAtOnce: 16,000 periodic sources, all stopped between two device
// blocks of 2048 frames, as when a sphere with that many balls is deleted:
// the main thread's cost of sending the stops, and the rendering side's block
// that takes them against the block before. Arg 1: the sources sound (the
// mixer's 8,192 voices full); Arg 0: they are silent, so no voice is mixed
// and the blocks cost only the scheduling and the stops.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Orbiloom.h"
#include "Sampler.h"
#include "SphereElement.h"
#include "ofAppState.h"
#include "ofFileUtils.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"
#include "ofSoundSchedule.h"

namespace {

constexpr int blockFrames = 512;
constexpr int fileRate = 44100, fileFrames = 2 * fileRate;
constexpr float speed = 1.3f;

// A two-second 16-bit WAV of a chord, written once per run.
std::string writeFixture(int channels) {
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("orbiloom-bench-" + std::to_string(getpid()) + "-" + std::to_string(channels) + ".wav"))
            .string();
    std::string s = "RIFF";
    auto put = [&s](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    std::uint32_t dataBytes = std::uint32_t(fileFrames * channels * 2);
    put(36 + dataBytes, 4);
    s += "WAVEfmt ";
    put(16, 4), put(1, 2), put(channels, 2), put(fileRate, 4), put(fileRate * channels * 2, 4);
    put(channels * 2, 2), put(16, 2);
    s += "data";
    put(dataBytes, 4);
    for (int i = 0; i < fileFrames; ++i) {
        double t = double(i) / fileRate;
        double v = 0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t));
        for (int c = 0; c < channels; ++c) put(std::uint16_t(std::int16_t(v * 32767)), 2);
    }
    std::ofstream(path, std::ios::binary).write(s.data(), std::streamsize(s.size()));
    return path;
}

void BM_Mixer(benchmark::State& state) {
    const int voices = int(state.range(0));
    const std::string mono = writeFixture(1), stereo = writeFixture(2);
    std::vector<std::unique_ptr<ofSoundPlayer>> players;
    for (int i = 0; i < voices; ++i) {
        players.push_back(std::make_unique<ofSoundPlayer>());
        players.back()->loadSound(i % 2 ? stereo : mono);
        players.back()->setSpeed(speed);
        players.back()->setVolume(1.0f / voices);
    }
    // Restart every voice shortly before its sound would run out (counted in
    // double: frames times the output rate overflows an int).
    const int lifeBlocks =
        int(double(fileFrames) * ofSoundGetSampleRate() / (fileRate * speed)) / blockFrames;
    std::vector<float> out(2 * blockFrames);
    int block = lifeBlocks;
    for (auto _ : state) {
        if (block++ >= lifeBlocks - 1) {
            state.PauseTiming();
            ofSoundResetForTesting();
            for (auto& p : players) p->play();
            block = 0;
            state.ResumeTiming();
        }
        ofSoundRender(out.data(), blockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    double frames = double(state.iterations()) * blockFrames;
    state.counters["audio_x"] =
        benchmark::Counter(frames / ofSoundGetSampleRate(), benchmark::Counter::kIsRate);
    state.counters["per_voice_frame"] = benchmark::Counter(
        frames * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    players.clear();
    ofSoundResetForTesting();
    std::filesystem::remove(mono);
    std::filesystem::remove(stereo);
}
BENCHMARK(BM_Mixer)->Arg(1)->Arg(16)->Arg(64)->Arg(256);

void BM_ScheduleImpact(benchmark::State& state) {
    const std::string mono = writeFixture(1);
    ofSoundResetForTesting();
    std::vector<std::unique_ptr<ofSoundPlayer>> players;
    for (int i = 0; i < 256; ++i) {
        players.push_back(std::make_unique<ofSoundPlayer>());
        players.back()->loadSound(mono);
        players.back()->play();
    }
    ofSoundPlayer p;
    p.loadSound(mono);
    std::vector<float> out(2 * blockFrames);
    for (auto _ : state) {
        // A block of audio between impacts, as between frames of a busy scene.
        state.PauseTiming();
        ofSoundRender(out.data(), blockFrames);
        std::uint64_t frame = ofSoundClockEarliestFrame() + 1000;
        state.ResumeTiming();
        p.stopAt(frame);
        p.setVolume(0.1f);
        p.setSpeed(0.55f);
        p.playAt(frame);
    }
    state.counters["per_impact"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    players.clear();
    ofSoundResetForTesting();
    std::filesystem::remove(mono);
}
BENCHMARK(BM_ScheduleImpact);

void BM_ElementFrames(benchmark::State& state) {
    const bool loaded = state.range(0) != 0;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orbiloom-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "sfx");
    std::filesystem::rename(writeFixture(1), dir / "sfx" / "0.wav");
    ofSetDataPathRoot(dir.string());
    // Elements find their sample's file through the bank.
    Sampler::reloadDir("sfx");
    Orbiloom::setClassTunables();
    Orbiloom::zoomLevel = 1;
    ofSoundResetForTesting();
    ofTestSetElapsedTimeMillisPrecise(0);
    std::vector<std::unique_ptr<SphereElement>> elements;
    for (int i = 0; i < 500; ++i) {
        float d = 310.0f + 40.0f * float(i % 5);  // tracks of 80 to 240 units
        // Sample 9 is not in the bank: the element runs without a sound.
        elements.push_back(std::make_unique<SphereElement>(
            Orbiloom::context, ofVec2f(0, 0), ofVec2f(d, 0), 0.5f, -7 * i, loaded ? 0 : 9));
    }
    std::vector<float> out(2 * 800);
    double now = 0;
    std::uint64_t before = ofSoundGetImpactsStarted();
    for (auto _ : state) {
        state.PauseTiming();
        now += 1000.0 / 60;
        ofTestSetElapsedTimeMillisPrecise(now);
        // The device renders the frame's 800 frames of sound meanwhile.
        ofSoundRender(out.data(), 800);
        state.ResumeTiming();
        for (auto& e : elements) e->update();
    }
    double impacts = double(ofSoundGetImpactsStarted() - before);
    state.counters["impacts_per_frame"] = impacts / double(state.iterations());
    state.counters["per_frame"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    elements.clear();
    ofSoundResetForTesting();
    ofTestUseRealClock();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ElementFrames)->Arg(0)->Arg(1)->Iterations(3000);

double millisSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StopsAtOnce(benchmark::State& state) {
    constexpr int count = 16000, deviceBlock = 2048;
    const float gain = state.range(0) ? 1.0f / count : 0.0f;
    constexpr double period = 48000;  // frames between one source's impacts
    const std::string mono = writeFixture(1);
    std::vector<float> out(2 * deviceBlock);
    double plain = 0, stopped = 0, sending = 0;
    for (auto _ : state) {
        ofSoundResetForTesting();
        std::vector<std::unique_ptr<ofSoundSource>> sources;
        for (int i = 0; i < count; ++i) {
            sources.push_back(std::make_unique<ofSoundSource>());
            sources.back()->load(mono);
            sources.back()->setSound(gain, speed);
            sources.back()->start(double(i) * period / count, period, 0);
        }
        // Half a second in, every voice the mixer holds is sounding.
        for (int b = 0; b < 12; ++b) ofSoundRender(out.data(), deviceBlock);
        auto t0 = std::chrono::steady_clock::now();
        ofSoundRender(out.data(), deviceBlock);
        const double before = millisSince(t0);
        t0 = std::chrono::steady_clock::now();
        for (auto& s : sources) s->stop();
        const double send = millisSince(t0);
        t0 = std::chrono::steady_clock::now();
        ofSoundRender(out.data(), deviceBlock);
        const double with = millisSince(t0);
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(with / 1000.0);
        plain += before;
        stopped += with;
        sending += send;
        sources.clear();
    }
    const double n = double(state.iterations());
    state.counters["block_ms"] = plain / n;
    state.counters["block_with_stops_ms"] = stopped / n;
    state.counters["send_stops_ms"] = sending / n;
    // The share of the block's own 42.7 ms that the block with the stops takes.
    state.counters["of_block_time"] = stopped / n / (deviceBlock * 1000.0 / ofSoundGetSampleRate());
    ofSoundResetForTesting();
    std::filesystem::remove(mono);
}
BENCHMARK(BM_StopsAtOnce)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
