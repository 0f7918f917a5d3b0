// What a musician hears inside each impact, measured on the mixer's real
// output path (ofSoundRender) and on libsoxr's very high quality alone, with
// the same input: for each pitch and file rate, a 10 kHz tone's THD+N, the
// worst image or alias over a sweep of tones from 20 Hz to 24 kHz (or the
// file's top), and the -1 dB treble edge in % of the lower of the source's and
// the output's Nyquist frequency after the pitch. Then the output stage: the
// limiter's THD+N for a 997 Hz sine at -0.4 and +6 dBFS, and the busy scene
// of the README (50 spheres x 10 balls, as bench_render writes it) and a
// denser one (50 x 20, every ball on one beat) rendered as `orbiloom
// --render` does: the peak reaching the limiter, its deepest gain reduction,
// the headroom gain, the peak that leaves, and the memory of the copies made
// for the balls' speeds. Prints tables; no timing.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include "ToneFit.h"
#include "BenchData.h"
#include "OfflineRender.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "ofMain.h"
#include "ofSoundBuffer.h"
#include "ofSoundFile.h"
#include "ofSoundLimiter.h"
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

void limiterRow(double dBFS) {
    ofSoundLimiter lim(48000);
    const int n = 48000;
    const double a = std::pow(10.0, dBFS / 20);
    std::vector<float> x(2 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        x[2 * std::size_t(i)] = x[2 * std::size_t(i) + 1] =
            float(a * std::sin(2 * M_PI * 997 * i / 48000));
    }
    lim.process(x.data(), n);
    Fit f = fitTone(x.data() + n, n / 2, 2, 997.0 / 48000);
    std::printf("limiter, 997 Hz sine at %+5.1f dBFS: THD+N %7.1f dB, gain reduction %.2f dB\n",
                dBFS, dB(f.residual / (f.amplitude / std::sqrt(2.0))),
                -dB(lim.takeLowestGain()));
}

// The scene through its own save: spheres on a grid of window cells at scale
// 0.15, balls at random angles; at random distances of two to ten steps and
// random phases, or all on one beat (four steps, phase 0).
void writeScene(const std::string& path, int spheres, int balls, bool oneBeat) {
    Orbiloom scene;
    scene.sceneFileName = path;
    scene.setup();
    TangibleView& v = Orbiloom::tView;
    v.center.set(0, 0);
    v.left.set(0.15f, 0);
    v.calcTranstormation();
    v.translation = v.targetTranslation;
    v.scale = v.targetScale;
    int W = 0, H = 0;
    OfflineRender::windowSize(W, H);
    ofAppStateSetWindowSize(W, H);
    int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(spheres * float(W) / H))));
    int rows = (spheres + cols - 1) / cols;
    ofSeedRandom(7);
    for (int i = 0; i < spheres; ++i) {
        ofVec2f cell((i % cols + 0.5f) * W / cols, (i / cols + 0.5f) * H / rows);
        Sphere* s = new Sphere(Orbiloom::context, v.screenToWorld(cell), i % 8);
        for (int b = 0; b < balls; ++b) {
            float a = ofRandom(0, 6.2831855f);
            float steps = oneBeat ? 4 : std::floor(ofRandom(2, 11));
            float reach = Orbiloom::sphereRadius + 40 * steps;
            ofVec2f p = s->center + ofVec2f(std::cos(a), std::sin(a)) * reach;
            int started = oneBeat ? 0 : static_cast<int>(ofRandom(0, 5000));
            s->addElement(p, ofRandom(0, 1), started);
        }
        scene.spheres.push_back(s);
    }
    scene.save();
    Sampler::samples.clear();
}

void sceneRow(const char* name, int spheres, int balls, bool oneBeat) {
    fs::path tmp = fs::temp_directory_path() / ("orbiloom-quality-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    OfflineRender::Options o;
    o.scene = (tmp / "scene.dat").string();
    o.out = (tmp / "scene.wav").string();
    o.seconds = 10;
    writeScene(o.scene, spheres, balls, oneBeat);
    ofSoundTakeStageReport();
    std::string error;
    if (!OfflineRender::render(o, error)) {
        std::printf("%s: %s\n", name, error.c_str());
        return;
    }
    const ofSoundStageReport r = ofSoundTakeStageReport();
    std::vector<float> out;
    float top = 0;
    {
        ofSoundPlayer p;  // reads the render back through the sound loader
        auto b = ofSoundLoadBuffer(o.out);
        for (std::size_t i = 0; b && i < b->frames * std::size_t(b->channels); ++i) {
            top = std::max(top, std::fabs(b->data()[i]));
        }
    }
    std::printf(
        "%-34s into the limiter %+5.1f dBFS, reduction %4.1f dB, headroom -%4.1f dB, "
        "out %+6.2f dBFS; copies %.1f MiB\n",
        name, r.peakDb, r.reductionDb, r.headroomDb, dB(top), ofSoundPitchedBytes() / 1048576.0);
    Sampler::samples.clear();
    ofSoundResetForTesting();
    fs::remove_all(tmp);
}

}  // namespace

int main(int argc, char** argv) {
    // --stage: the output stage's figures only.
    const bool stageOnly = argc > 1 && std::string(argv[1]) == "--stage";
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
        if (stageOnly) break;
        printRow("program", throughMixer, r);
        printRow("soxr VHQ", throughSoxr, r);
    }
    std::printf("\n");
    limiterRow(-0.4);
    limiterRow(6);
    const fs::path data = bench::findRepoData("sfx");
    if (data.empty()) {
        std::printf("no data folder with samples: no scenes\n");
        return 0;
    }
    ofSetDataPathRoot(data.string());
    sceneRow("busy scene, 50 x 10", 50, 10, false);
    sceneRow("dense scene, 50 x 20 on one beat", 50, 20, true);
    return 0;
}
