// What a musician hears inside each impact, measured on the mixer's real
// output path (ofSoundRender) and on libsoxr's very high quality alone, with
// the same input: for each pitch and file rate, a 10 kHz tone's THD+N, the
// worst image or alias over a sweep of tones from 20 Hz to 24 kHz (or the
// file's top), and the -1 dB treble edge in % of the lower of the source's and
// the output's Nyquist frequency after the pitch. Prints a table; no timing.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include "ToneFit.h"
#include "ofSoundFile.h"
#include "ofSoundMixer.h"
#include "ofSoundPitched.h"
#include "ofSoundPlayer.h"

namespace {

using namespace tonefit;
namespace fs = std::filesystem;

constexpr double amp = 0.5;
constexpr double seconds = 0.2;

struct Row {
    const char* name;
    int fileRate;
    float speed;
};

// Renders through the mixer: the tone in a float WAV, one voice at speed.
std::vector<float> throughMixer(const std::vector<float>& src, int fileRate, float speed) {
    static int count = 0;
    const std::string path =
        (fs::temp_directory_path() /
         ("orbiloom-quality-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".wav"))
            .string();
    ofSoundWavWriter w;
    std::string error;
    w.open(path, fileRate, 1, error);
    w.write(src.data(), src.size(), error);
    w.close(error);
    std::vector<float> left;
    {
        ofSoundPlayer p;
        p.loadSound(path);
        p.setSpeed(speed);
        p.play();
        const int length =
            int(double(src.size()) * ofSoundGetSampleRate() / (fileRate * double(speed)));
        const int blocks = length / 512 + 2;
        std::vector<float> o(2 * std::size_t(blocks) * 512);
        for (int b = 0; b < blocks; ++b) ofSoundRender(o.data() + 2 * 512 * b, 512);
        for (int i = 0; i < length; ++i) left.push_back(o[2 * std::size_t(i)]);
    }
    ofSoundResetForTesting();
    fs::remove(path);
    return left;
}

std::vector<float> throughSoxr(const std::vector<float>& src, int fileRate, float speed) {
    return ofSoundResampleOnce(src.data(), src.size(), 1, fileRate * double(speed),
                               ofSoundGetSampleRate(), ofSoundResampleQuality::VeryHigh);
}

using Path = std::function<std::vector<float>(const std::vector<float>&, int, float)>;

// Residual beside the tone that should sound, and the tone's gain, dB.
struct Measure {
    double unwanted, gain;
};

Measure measure(const Path& path, const Row& r, double hz) {
    const int frames = int(r.fileRate * seconds);
    std::vector<float> out =
        path(fadedTone(r.fileRate, frames, hz, amp, frames / 10), r.fileRate, r.speed);
    const std::size_t n = out.size();
    const double rate = ofSoundGetSampleRate(), heard = hz * r.speed;
    Fit f = fitTone(out.data() + n / 4, n / 2, 1, heard < rate / 2 ? heard / rate : 0);
    return {dB(f.residual / (amp / std::sqrt(2.0))), dB(f.amplitude / amp)};
}

double lowerNyquist(const Row& r) {
    return std::min(r.fileRate * double(r.speed), double(ofSoundGetSampleRate())) / 2;
}

void printRow(const char* who, const Path& path, const Row& r) {
    std::string thd = "      -";
    if (10000.0 * r.speed < 0.9 * lowerNyquist(r) && 10000.0 < r.fileRate / 2.0) {
        char b[32];
        std::snprintf(b, sizeof b, "%7.1f", measure(path, r, 10000).unwanted);
        thd = b;
    }
    double worst = -400, worstHz = 0;
    const double top = std::min(24000.0, 0.99 * r.fileRate / 2);
    for (int k = 0; k <= 47; ++k) {
        const double hz = 20 * std::pow(top / 20, k / 47.0);
        const double u = measure(path, r, hz).unwanted;
        if (u > worst) worst = u, worstHz = hz;
    }
    int edge = 0;
    for (int pct = 50; pct <= 100; ++pct) {
        const double heard = lowerNyquist(r) * pct / 100.0;
        if (measure(path, r, heard / r.speed).gain < -1.0) break;
        edge = pct;
    }
    std::printf("%-26s %-8s %s dB   %7.1f dB (at %5.0f Hz)   %3d %%\n",
                path.target_type() == typeid(&throughMixer) ? r.name : "", who,
                thd.c_str(), worst, worstHz, edge);
}

}  // namespace

int main() {
    const Row rows[] = {
        {"knob 0.1, 44.1 kHz file", 44100, 0.1f},  {"knob 0.5, 44.1 kHz file", 44100, 0.5f},
        {"knob 0.55, 44.1 kHz file", 44100, 0.55f}, {"knob 1.0, 48 kHz file", 48000, 1.0f},
        {"knob 1.0, 44.1 kHz file", 44100, 1.0f},  {"knob 1.0, 88.2 kHz file", 88200, 1.0f},
        {"knob 1.0, 96 kHz file", 96000, 1.0f},    {"knob 0.8, 37.8 kHz file", 37800, 0.8f},
        {"old slider 5.83, 44.1 kHz", 44100, 5.8333f},
    };
    std::printf("output %d Hz; tone at -6 dBFS\n", ofSoundGetSampleRate());
    std::printf("%-26s %-8s %10s   %-26s %s\n", "pitch, file", "path", "10k THD+N",
                "worst image/alias", "-1 dB edge");
    for (const Row& r : rows) {
        printRow("program", throughMixer, r);
        printRow("soxr VHQ", throughSoxr, r);
    }
    return 0;
}
