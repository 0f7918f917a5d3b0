// Zoomed out, the lines that join the balls of one sphere: one sphere of
// 1,000, 10,000 and 100,000 balls on tracks around it, drawn at scale 0.1
// into an offscreen 1280 x 720 context (flushed and finished, so that the
// GL's own work is counted). Counters: wall and main-thread CPU ms per frame,
// and the heap the first frame added (MiB): what the lines queued for the GL
// and the scratch behind them take. Pair by pair, the lines grow as the
// square of the balls (a million at 1,000 balls); in cells of balls they stop
// growing once the cells are full, and the rest grows with the balls.
// Without a GL context or data folder the run is skipped.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "BenchData.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "ofMain.h"
#include "ofTestSupport.h"

namespace {

const int W = 1280, H = 720;
const float scale = 0.1f;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

double heapMiB() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / double(1 << 20);
}

// Balls at random angles, each somewhere between the rim and its track's end
// (two to fifteen steps), as a played sphere has them.
std::unique_ptr<Sphere> sphereOf(int balls) {
    auto s = std::make_unique<Sphere>(Orbiloom::context, ofVec2f(0, 0), 0);
    ofSeedRandom(3);
    for (int i = 0; i < balls; ++i) {
        float a = ofRandom(0, 6.2831855f);
        ofVec2f dir(std::cos(a), std::sin(a));
        s->addElement(dir * (Orbiloom::sphereRadius + 40 * std::floor(ofRandom(2, 16))), 0.5f, 0);
    }
    s->updateBounds();
    for (SphereElement* e : s->elements) {
        e->ballPos = e->ballStart + (e->ballEnd - e->ballStart) * ofRandom(0, 1);
    }
    return s;
}

void drawFrame(Sphere& s) {
    ofTestBeginFrame();
    ofPushMatrix();
    ofTranslate(W / 2.0f, H / 2.0f);
    ofScale(scale, scale);
    s.draw();
    ofPopMatrix();
    ofGraphicsFlush();
    glFinish();
}

void BM_Connections(benchmark::State& state) {
    const std::string data = bench::findRepoData("sphereOut.png").string();
    if (data.empty() || !ofTestCreateContext(W, H)) {
        state.SkipWithError("no GL context or no data folder");
        return;
    }
    ofSetDataPathRoot(data);
    ofBackground(255, 255, 255, 255);
    ofEnableAlphaBlending();
    if (Sampler::samples.empty()) Sampler::loadDir("sfx");
    Orbiloom::setClassTunables();
    Orbiloom::zoomLevel = 2;
    Orbiloom::level0Percent = Orbiloom::level1Percent = 0;
    Orbiloom::level2Percent = 1;
    Orbiloom::tView.scale = scale;
    ofTestSetElapsedTimeMillis(0);
    {
        std::unique_ptr<Sphere> s = sphereOf(static_cast<int>(state.range(0)));
        ofTestSetElapsedTimeMillis(5000);  // grown in
        const double heapBefore = heapMiB();
        drawFrame(*s);
        const double heapAdded = heapMiB() - heapBefore;
        double cpu = 0;
        for (auto _ : state) {
            const double t0 = threadCpuMs();
            drawFrame(*s);
            cpu += threadCpuMs() - t0;
        }
        state.counters["main_cpu_ms"] = cpu / double(state.iterations());
        state.counters["first_frame_heap_mib"] = heapAdded;
        state.SetComplexityN(state.range(0));
    }
    ofTestDestroyContext();
}

}  // namespace

BENCHMARK(BM_Connections)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
