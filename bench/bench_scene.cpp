// Frame cost of the scene with many balls: one update and one draw of the
// whole scene per iteration into an offscreen 1280 x 720 context, finished
// with glFinish so that work queued for the GL (on llvmpipe: its own threads)
// is counted. Arguments: spheres, balls per sphere, zoom level (0, 1, 2) and
// whether 4x multisampling is asked for; the spheres are spread over the
// window so that every sphere and its balls are on screen. Smoothing is asked
// for as the program does; the toolkit grants it by the renderer's rule
// (ORBILOOM_MULTISAMPLE=1 forces it). Counters: ms per frame and frames per
// second (wall clock), update and draw ms, CPU ms of the main thread (its own
// clock: the program's share, the figure least disturbed by a shared machine)
// and of the whole process (with the GL's rasteriser threads), the GL draw
// calls per frame as the toolkit counts them, and the GL's samples per pixel.
// A fifth argument gives the toolkit's drawing shortcuts (a mask of
// ofDrawingShortcut; none by default); the middle level is measured with all
// of them too. Without a GL context or data folder the run is skipped.
//
// A second benchmark runs the busy scene for a minute of frames with its sound
// rendered and reports the heap and resident size: the heap must hold steady.
//
// Data: a temporary copy of the repository's data folder (images, font,
// samples; never the scene file), found through ORBILOOM_DATA_DIR or as
// "data" beside the executable or one of its parent folders.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "FontTools.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "ofMain.h"
#include "ofSoundMixer.h"
#include "ofTestSupport.h"

namespace fs = std::filesystem;

namespace {

const int W = 1280, H = 720;
const float levelScale[3] = {1.0f, 0.3f, 0.1f};

// Copies the shipped data except the scene file, so that the scene starts
// empty and nothing in the repository is written.
std::string makeDataCopy() {
    fs::path from = bench::findRepoData("sphereOut.png");
    if (from.empty()) return {};
    fs::path to = fs::temp_directory_path() / ("orbiloom-bench-scene-" + std::to_string(getpid()));
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (e.path().filename() == "orbiloom.dat") continue;
        fs::copy(e.path(), to / e.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    return to.string();
}

// The shell's start-up, with the context standing in for the window.
class BenchScene {
public:
    bool ready = false;

    explicit BenchScene(bool multisample) {
        dataDir = makeDataCopy();
        if (dataDir.empty() || !ofTestCreateContext(W, H, multisample)) return;
        ofSetDataPathRoot(dataDir);
        ofTestSetElapsedTimeMillis(1000);
        ofAppStateSetMeasuredFrameRate(60);
        ofSetFrameRate(60);
        ofBackground(255, 255, 255, 255);
        FontTools::loadFont("verdana.ttf", 64);
        ofEnableAlphaBlending();
        ofEnableSmoothing();
        glDisable(GL_DEPTH_TEST);
        Sampler::loadDir("sfx");
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        scene = std::make_unique<Orbiloom>();
        scene->setup();
        // The help picture was dismissed long ago: it neither shows nor fades.
        InfoScreen& help = scene->infoScreen;
        help.isOpen = false;
        help.y = help.targetY = help.closedY;
        help.alpha = help.targetAlpha = 0;
        help.closeTime = 1;
        ready = true;
    }
    ~BenchScene() {
        scene.reset();
        ofTestDestroyContext();
        if (!dataDir.empty()) fs::remove_all(dataDir);
    }

    // Spheres on a grid of window cells at the given zoom, each with balls at
    // random angles and track lengths (two to ten steps).
    void populate(int spheres, int balls, float scale) {
        showView(scale);
        int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(spheres * float(W) / H))));
        int rows = (spheres + cols - 1) / cols;
        ofSeedRandom(7);
        for (int i = 0; i < spheres; ++i) {
            ofVec2f cell((i % cols + 0.5f) * W / cols, (i / cols + 0.5f) * H / rows);
            Sphere* s = new Sphere(Orbiloom::context, Orbiloom::tView.screenToWorld(cell), i % 8);
            for (int b = 0; b < balls; ++b) {
                float a = ofRandom(0, 6.2831855f);
                float reach = Orbiloom::sphereRadius + 40 * std::floor(ofRandom(2, 11));
                ofVec2f p = s->center + ofVec2f(std::cos(a), std::sin(a)) * reach;
                s->addElement(p, ofRandom(0, 1), static_cast<int>(ofRandom(0, 5000)));
            }
            s->updateBounds();
            scene->spheres.push_back(s);
        }
        // Past the grow-in and the level fades: a steady frame of this level.
        ofTestAdvanceMillis(500);
        Orbiloom::level0Percent = Orbiloom::level1Percent = Orbiloom::level2Percent = 0;
        scene->update();
        float* weights[3] = {&Orbiloom::level0Percent, &Orbiloom::level1Percent,
                             &Orbiloom::level2Percent};
        *weights[Orbiloom::getZoomLevel()] = 1;
        for (int i = 0; i < 3; ++i) frame();
        // Frames still queued in the GL would be charged to the first timed one.
        ofGraphicsFlush();
        glFinish();
    }

    void frame() {
        ofTestAdvanceMillis(16);
        scene->update();
        ofTestBeginFrame();
        scene->draw();
    }

    Orbiloom& get() { return *scene; }

private:
    std::string dataDir;
    std::unique_ptr<Orbiloom> scene;

    static void showView(float s) {
        TangibleView& v = Orbiloom::tView;
        v.center.set(0, 0);
        v.left.set(s, 0);
        v.calcTranstormation();
        v.translation = v.targetTranslation;
        v.scale = v.targetScale;
    }
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// CPU time of every thread of the process, llvmpipe's rasterisers included.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// CPU time of the calling thread alone.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void BM_SceneFrame(benchmark::State& state) {
    const int spheres = static_cast<int>(state.range(0));
    const int balls = static_cast<int>(state.range(1));
    const int level = static_cast<int>(state.range(2));
    const bool multisample = state.range(3) != 0;
    const unsigned shortcuts = static_cast<unsigned>(state.range(4));
    BenchScene bench(multisample);
    if (!bench.ready) {
        state.SkipWithError("no GL context or no data folder");
        return;
    }
    bench.populate(spheres, balls, levelScale[level]);
    if (Orbiloom::getZoomLevel() != level) {
        state.SkipWithError("the view did not reach the zoom level asked for");
        return;
    }
    Orbiloom& scene = bench.get();
    ofGraphicsSetShortcuts(shortcuts);
    double updateMs = 0, drawMs = 0;
    const double cpuStart = processCpuMs();
    const double threadStart = threadCpuMs();
    const unsigned long long callsStart = ofGraphicsDrawCalls();
    for (auto _ : state) {
        ofTestAdvanceMillis(16);
        Clock::time_point t0 = Clock::now();
        scene.update();
        updateMs += msSince(t0);
        Clock::time_point t1 = Clock::now();
        ofTestBeginFrame();
        scene.draw();
        ofGraphicsFlush();
        glFinish();
        drawMs += msSince(t1);
    }
    const double frames = static_cast<double>(state.iterations());
    const double ms = (updateMs + drawMs) / frames;
    state.counters["ms_per_frame"] = ms;
    state.counters["fps"] = 1000.0 / ms;
    state.counters["update_ms"] = updateMs / frames;
    state.counters["draw_ms"] = drawMs / frames;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    state.counters["samples"] = samples;
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuStart) / frames;
    state.counters["main_cpu_ms"] = (threadCpuMs() - threadStart) / frames;
    state.counters["draw_calls"] = double(ofGraphicsDrawCalls() - callsStart) / frames;
    ofGraphicsSetShortcuts(0);
    state.SetLabel(std::to_string(spheres) + " spheres x " + std::to_string(balls) +
                   " balls, level " + std::to_string(level) + (multisample ? ", 4x MSAA" : "") +
                   (shortcuts != 0 ? ", shortcuts " + std::to_string(shortcuts) : ""));
}

// Heap in use (small blocks and mapped large ones), in MiB.
double heapMiB() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// Resident memory of the process, in MiB; 0 when /proc cannot tell.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kib = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kib;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    return kib / 1024.0;
}

// Memory of a scene as the program runs it: each frame goes to the GL as the
// window's buffer swap sends it, and renders its 16 ms of sound, so voices
// start, stop and finish as they would on a device. Arguments: spheres, balls
// per sphere, frames. Counters: heap after the first frames and at the end,
// the heap's growth over the second half (a leak keeps growing there, a cache
// does not) and the resident size at the end.
void BM_SceneMemory(benchmark::State& state) {
    const int spheres = static_cast<int>(state.range(0));
    const int balls = static_cast<int>(state.range(1));
    const int frames = static_cast<int>(state.range(2));
    BenchScene bench(false);
    if (!bench.ready) {
        state.SkipWithError("no GL context or no data folder");
        return;
    }
    std::vector<float> sound(2 * ofSoundGetSampleRate() * 16 / 1000);
    for (auto _ : state) {
        bench.populate(spheres, balls, 0.15f);
        const double start = heapMiB();
        double half = start;
        for (int i = 0; i < frames; ++i) {
            bench.frame();
            ofGraphicsFlush();
            glFinish();
            ofSoundRender(sound.data(), static_cast<int>(sound.size() / 2));
            if (i == frames / 2) half = heapMiB();
        }
        state.counters["heap_start_mib"] = start;
        state.counters["heap_end_mib"] = heapMiB();
        state.counters["heap_growth_second_half_mib"] = heapMiB() - half;
        state.counters["rss_end_mib"] = residentMiB();
    }
    state.SetLabel(std::to_string(spheres) + " spheres x " + std::to_string(balls) + " balls, " +
                   std::to_string(frames) + " frames");
}

}  // namespace

// 500 and 5000 balls at each zoom level; then the cost of 4x multisampling
// on a few of them and on a single sphere without balls.
BENCHMARK(BM_SceneFrame)
    ->ArgNames({"spheres", "balls", "level", "msaa", "shortcuts"})
    ->ArgsProduct({{50}, {10}, {0, 1, 2}, {0}, {0}})
    ->ArgsProduct({{200}, {25}, {0, 1, 2}, {0}, {0}})
    ->Args({50, 10, 1, 0, OF_SHORTCUTS_ALL})
    ->Args({200, 25, 1, 0, OF_SHORTCUTS_ALL})
    ->Args({50, 10, 1, 1, 0})
    ->Args({50, 10, 2, 1, 0})
    ->Args({1, 0, 1, 0, 0})
    ->Args({1, 0, 1, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The busy scene of the running program (scale 0.15) for a minute of frames
// at 60 per second, and an empty scene for comparison.
BENCHMARK(BM_SceneMemory)
    ->ArgNames({"spheres", "balls", "frames"})
    ->Args({50, 10, 3600})
    ->Args({0, 0, 600})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
