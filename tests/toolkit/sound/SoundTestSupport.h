#pragma once
// Helpers for the sound tests: a private temporary folder, a minimal RIFF/WAVE
// writer (16-bit PCM), tone fixtures and rendering through the in-memory mixer.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ofSoundMixer.h"

namespace soundtest {

constexpr double pi = 3.14159265358979323846;

// A fresh folder under the system temp folder, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbiloom-sound-XXXXXX");
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path = mkdtemp(buf.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

inline void put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// The header of a PCM WAV file whose data chunk holds dataBytes bytes.
inline std::string wavHeader(int rate, int channels, int bits, std::uint32_t dataBytes) {
    const int bytesPerSample = bits / 8;
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, std::uint16_t(channels));
    put32(s, std::uint32_t(rate));
    put32(s, std::uint32_t(rate * channels * bytesPerSample));
    put16(s, std::uint16_t(channels * bytesPerSample));
    put16(s, std::uint16_t(bits));
    s += "data";
    put32(s, dataBytes);
    return s;
}

// The bytes of a 16-bit PCM WAV file; samples are interleaved, -1..1.
// declaredFrames, when not negative, is written as the data length instead.
inline std::string wavBytes(int rate, int channels, const std::vector<float>& samples,
                            long declaredFrames = -1) {
    std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    if (declaredFrames >= 0) dataBytes = std::uint32_t(declaredFrames * channels * 2);
    std::string s = wavHeader(rate, channels, 16, dataBytes);
    for (float x : samples) put16(s, std::uint16_t(std::int16_t(std::lround(x * 32767.0f))));
    return s;
}

// The bytes of a 24-bit PCM WAV file; samples are interleaved, -1..1.
inline std::string wav24Bytes(int rate, int channels, const std::vector<float>& samples) {
    std::string s = wavHeader(rate, channels, 24, std::uint32_t(samples.size() * 3));
    for (float x : samples) {
        std::int32_t v = std::int32_t(std::lround(x * 8388607.0));
        s += char(v & 0xff);
        s += char((v >> 8) & 0xff);
        s += char((v >> 16) & 0xff);
    }
    return s;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A sine of the given frequency and amplitude, the same on every channel.
inline std::vector<float> tone(int rate, int channels, int frames, double hz, double amp) {
    std::vector<float> s;
    s.reserve(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        float v = float(amp * std::sin(2.0 * pi * hz * i / rate));
        for (int c = 0; c < channels; ++c) s.push_back(v);
    }
    return s;
}

// Renders frames of interleaved stereo from the in-memory mixer, in device-sized blocks.
inline std::vector<float> render(int frames) {
    std::vector<float> out(std::size_t(frames) * 2);
    for (int done = 0; done < frames; done += 512) {
        ofSoundRender(out.data() + 2 * done, std::min(512, frames - done));
    }
    return out;
}

// Frames from the first to the last whose left sample is louder than a threshold.
inline int soundingSpan(const std::vector<float>& stereo, float threshold = 1e-3f) {
    int first = -1, last = -1;
    for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
        if (std::fabs(stereo[2 * i]) > threshold) {
            if (first < 0) first = int(i);
            last = int(i);
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// First frames of each sound after at least quietFrames silent frames (left
// channel): where each impact of a rendered output begins.
inline std::vector<long> onsetsAfterSilence(const std::vector<float>& stereo,
                                            long quietFrames = 100) {
    std::vector<long> found;
    long quiet = quietFrames;
    for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
        bool loud = std::fabs(stereo[2 * i]) > 1e-4f;
        if (loud && quiet >= quietFrames) found.push_back(long(i));
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}

inline float peak(const std::vector<float>& stereo) {
    float p = 0;
    for (float x : stereo) p = std::fmax(p, std::fabs(x));
    return p;
}

// Largest change between neighbouring frames on either side: a click shows here.
inline float largestJump(const std::vector<float>& stereo) {
    float j = 0;
    for (std::size_t i = 2; i < stereo.size(); ++i) {
        j = std::fmax(j, std::fabs(stereo[i] - stereo[i - 2]));
    }
    return j;
}

}  // namespace soundtest
