// Offline rendering speed of the busy scene: 50 spheres of 10 balls each, all
// on screen at scale 0.15 and all sounding, rendered for 10 s of sound per
// iteration exactly as `orbiloom --render` does it (scene read from its file,
// frame by frame at 60 frames per second, float WAV written to a temporary
// file). Counter x_realtime: seconds of sound rendered per second of wall
// clock, the target being at least 50. Samples come from the repository's
// data folder (ORBILOOM_DATA_DIR or "data" beside the executable or one of its
// parents); without it the run is skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchData.h"
#include "OfflineRender.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "ofMain.h"
#include "ofSoundMixer.h"

namespace fs = std::filesystem;

namespace {

// Writes the busy scene through the scene's own save: spheres on a grid of
// window cells at the given scale, balls at random angles and two to ten steps.
void writeBusyScene(const std::string& path, int spheres, int balls, float scale) {
    Orbiloom scene;
    scene.sceneFileName = path;
    scene.setup();
    TangibleView& v = Orbiloom::tView;
    v.center.set(0, 0);
    v.left.set(scale, 0);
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
            float reach = Orbiloom::sphereRadius + 40 * std::floor(ofRandom(2, 11));
            ofVec2f p = s->center + ofVec2f(std::cos(a), std::sin(a)) * reach;
            s->addElement(p, ofRandom(0, 1), static_cast<int>(ofRandom(0, 5000)));
        }
        scene.spheres.push_back(s);
    }
    scene.save();
    Sampler::samples.clear();
}

void BM_RenderBusyScene(benchmark::State& state) {
    fs::path data = bench::findRepoData("sfx");
    if (data.empty()) {
        state.SkipWithError("no data folder with samples");
        return;
    }
    ofSetDataPathRoot(data.string());
    fs::path tmp =
        fs::temp_directory_path() / ("orbiloom-bench-render-" + std::to_string(getpid()));
    fs::create_directories(tmp);
    OfflineRender::Options o;
    o.scene = (tmp / "busy.dat").string();
    o.out = (tmp / "busy.wav").string();
    o.seconds = 10;
    writeBusyScene(o.scene, int(state.range(0)), int(state.range(1)), 0.15f);
    std::string error;
    for (auto _ : state) {
        if (!OfflineRender::render(o, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        Sampler::samples.clear();
        ofSoundResetForTesting();
        state.ResumeTiming();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(o.seconds * double(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(tmp);
}

}  // namespace

BENCHMARK(BM_RenderBusyScene)
    ->Args({50, 10})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
