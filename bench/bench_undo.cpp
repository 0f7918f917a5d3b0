// Cost of undo and redo on a busy scene: 5000 balls, as one sphere of 5000
// or as 50 spheres of 100. Each edit is recorded as the scene's gesture
// handlers record it; the benchmark times the undo and the redo that follow
// it (one frame at 60 frames per second is 16.7 ms). The elements open the
// shipped samples, found through ORBILOOM_DATA_DIR or as "data" beside the
// executable or one of its parent folders; nothing there is written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "SphereElement.h"
#include "UndoHistory.h"
#include "ofMain.h"

namespace fs = std::filesystem;

namespace {

enum Edit { DeleteSphere, MoveSphere, AddBall, SetSlider };

struct Scene {
    std::vector<Sphere*> spheres;
    UndoHistory history{Orbiloom::context};

    Scene(int sphereCount, int ballsPerSphere) {
        Orbiloom::setClassTunables();
        Orbiloom::zoomLevel = 1;
        for (int i = 0; i < sphereCount; ++i) {
            auto* s = new Sphere(Orbiloom::context, ofVec2f(1000.0f * (i % 10), 1000.0f * (i / 10)),
                                 i % 8);
            for (int j = 0; j < ballsPerSphere; ++j) {
                float a = 6.2831853f * j / ballsPerSphere;
                float d = 300 + 80 + 40 * (j % 5);
                s->addElement(s->center + ofVec2f(cosf(a), sinf(a)) * d, 0.5f, 100 * j);
            }
            s->updateBounds();
            spheres.push_back(s);
        }
    }
    ~Scene() {
        for (Sphere* s : spheres) delete s;
    }

    // One finished gesture on the first sphere, as the scene records it.
    void edit(Edit what) {
        Sphere* s = spheres.front();
        history.beginGesture(spheres, s);
        switch (what) {
            case DeleteSphere:
                s->alive = false;
                break;
            case MoveSphere:
                s->center += ofVec2f(50, 0);
                for (SphereElement* e : s->elements) e->updatePositions(s->center);
                break;
            case AddBall:
                s->addElement(s->center + ofVec2f(0, 420), 0.25f, 7);
                break;
            case SetSlider:
                s->elements[s->elements.size() / 2]->sliderPercent = 0.75f;
                break;
        }
        history.endGesture(spheres);
    }
};

void undoRedo(benchmark::State& state) {
    fs::path data = bench::findRepoData("sfx/0.wav");
    if (data.empty()) {
        state.SkipWithError("no data folder with samples");
        return;
    }
    ofSetDataPathRoot(data.string());
    // The balls play the bank's entries, as in the program.
    if (Sampler::samples.empty()) Sampler::loadDir("sfx");
    int sphereCount = static_cast<int>(state.range(0));
    Scene scene(sphereCount, 5000 / sphereCount);
    scene.edit(static_cast<Edit>(state.range(1)));
    double undoMs = 0, redoMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.history.undo(scene.spheres);
        auto t1 = std::chrono::steady_clock::now();
        scene.history.redo(scene.spheres);
        auto t2 = std::chrono::steady_clock::now();
        undoMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        redoMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["undo_ms"] = undoMs / n;
    state.counters["redo_ms"] = redoMs / n;
    state.counters["history_KiB"] = scene.history.memoryBytes() / 1024.0;
}

}  // namespace

// Arguments: spheres (5000 balls in all), edit (0 delete, 1 move, 2 add a
// ball, 3 set a slider).
BENCHMARK(undoRedo)
    ->ArgsProduct({{1, 50}, {DeleteSphere, MoveSphere, AddBall, SetSlider}})
    ->ArgNames({"spheres", "edit"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
