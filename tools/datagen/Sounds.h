#pragma once
// The default one-shot samples: eight short, click-free drum and tonal sounds
// synthesised from fixed seeds, so every run yields the same files.
#include <string>
#include <vector>

constexpr int kSampleRate = 44100;  // Hz, the rate of every file written

struct OneShot {
    std::string name;            // what it is, for the log
    std::vector<float> samples;  // mono, peak at -3 dBFS, first and last sample 0
};

// Index i of the result is written as sfx/i.wav.
std::vector<OneShot> makeOneShots();

// Writes 16-bit PCM mono WAV at kSampleRate; false when the file cannot be written.
bool writeWav16(const std::string& path, const std::vector<float>& samples);
