// Cost of the in-memory mixer: device-sized blocks of 512 frames with N voices
// at speed 1.3 (resampled), half of them stereo. "audio_x" is seconds of audio
// rendered per second of CPU; with 256 voices it must stay at 20 or more.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ofSoundMixer.h"
#include "ofSoundPlayer.h"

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

}  // namespace

BENCHMARK_MAIN();
