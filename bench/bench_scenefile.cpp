// Reading and writing big scene files: N spheres of 10 balls each, spread on
// a grid. "save" is Orbiloom::save (the document built, printed and written
// beside the old file, flushed and renamed), the work of a key press and of the
// save at SIGTERM; "end" adds deleting the scene, the rest of that SIGTERM.
// "load" is Orbiloom::load into an empty scene (parsing, and building every
// sphere and element). The xml_ pair times the XML layer alone on the same
// document: building and printing it, parsing it and reading every value back.
// 100,000 x 10 must load and save in at most a second each on the development
// machine, and 10,000 x 10 well under the two seconds a session manager gives.
// "copy" is what an edit's save costs the frame (SceneCopy::take), "background"
// that save until the writer's thread has written the file.
// The data folder is a temporary one on /dev/shm (when there is one) holding a
// tiny sample, so the disk's flush time does not hide the program's own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "MusicClock.h"
#include "Orbiloom.h"
#include "SceneCopy.h"
#include "Sphere.h"
#include "ofMain.h"
#include "ofSoundMixer.h"

namespace fs = std::filesystem;

namespace {

const int ballsPerSphere = 10;

// A mono 16-bit WAV of 400 frames of silence.
void writeTinyWav(const fs::path& path) {
    const std::uint32_t frames = 400, rate = 8000;
    std::string s = "RIFF";
    auto put = [&s](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    put(36 + frames * 2, 4);
    s += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    s += "data";
    put(frames * 2, 4);
    s.append(frames * 2, '\0');
    std::ofstream(path, std::ios::binary) << s;
}

class DataFolder {
public:
    DataFolder() {
        std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        dir = fs::path(base) / ("orbiloom-bench-scenefile-" + std::to_string(getpid()));
        fs::create_directories(dir / "sfx");
        writeTinyWav(dir / "sfx" / "0.wav");
        ofSetDataPathRoot(dir.string());
    }
    ~DataFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// The class-wide state that Orbiloom::setup leaves before it reads the file.
void setUpScene() {
    ofAppStateSetWindowSize(1280, 720);
    ofTestSetElapsedTimeMillis(1000);
    Orbiloom::setClassTunables();
    Orbiloom::zoomLevel = 1;
    TangibleView& v = Orbiloom::tView;
    v = TangibleView();
    v.center.set(448, 252);
    v.left.set(448.3f, 252);
    v.minScale = 0.1f;
    v.maxScale = 2.0f;
    v.bounds.set(-15000, -15000, 30000, 30000);
    v.useBounds = true;
    v.calcTranstormation();
}

// N spheres of ten balls, in a scene that has read its (missing) file.
std::unique_ptr<Orbiloom> makeScene(int spheres) {
    fs::remove(fs::path(ofGetDataPathRoot()) / "orbiloom.dat");
    setUpScene();
    auto scene = std::make_unique<Orbiloom>();
    scene->load();
    ofSeedRandom(3);
    const int cols = static_cast<int>(std::ceil(std::sqrt(spheres)));
    for (int i = 0; i < spheres; ++i) {
        ofVec2f c(-14000 + 28000.0f * (i % cols) / cols, -14000 + 28000.0f * (i / cols) / cols);
        Sphere* s = new Sphere(Orbiloom::context, c, 0);
        for (int b = 0; b < ballsPerSphere; ++b) {
            float a = ofRandom(0, 6.2831855f);
            float reach = Orbiloom::sphereRadius + 40 * std::floor(ofRandom(2, 11));
            s->addElement(c + ofVec2f(std::cos(a), std::sin(a)) * reach, ofRandom(0, 1),
                          static_cast<int>(ofRandom(0, 5000000)));
        }
        s->updateBounds();
        scene->spheres.push_back(s);
    }
    return scene;
}

std::string sceneText(const DataFolder& data) {
    std::ifstream in(data.dir / "orbiloom.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void setCounters(benchmark::State& state, const DataFolder& data) {
    state.counters["spheres"] = static_cast<double>(state.range(0));
    state.counters["MB"] = static_cast<double>(fs::file_size(data.dir / "orbiloom.dat")) / 1e6;
}

void BM_SaveScene(benchmark::State& state) {
    DataFolder data;
    auto scene = makeScene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene->save();
    setCounters(state, data);
}

// What a save after an edit costs the frame that asks for it: the scene
// copied out; printing and writing it go on on the writer's thread.
void BM_CopyForBackgroundSave(benchmark::State& state) {
    DataFolder data;
    auto scene = makeScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SceneCopy copy = SceneCopy::take(Orbiloom::tView, MusicClock::tempo(), scene->spheres);
        benchmark::DoNotOptimize(copy.spheres.data());
    }
    state.counters["spheres"] = static_cast<double>(state.range(0));
}

// The whole of a save after an edit: the copy, then waiting for the writer.
void BM_BackgroundSave(benchmark::State& state) {
    DataFolder data;
    auto scene = makeScene(static_cast<int>(state.range(0)));
    scene->save();
    for (auto _ : state) {
        scene->history.recordTempo({false, 0, false}, {true, 120, false}, 0);
        scene->saveInBackground(MusicClock::tempo());
        scene->finishBackgroundSave();
    }
    setCounters(state, data);
}

void BM_SaveAndEndScene(benchmark::State& state) {
    DataFolder data;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = makeScene(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        scene->save();
        scene.reset();
    }
    setCounters(state, data);
}

void BM_LoadScene(benchmark::State& state) {
    DataFolder data;
    makeScene(static_cast<int>(state.range(0)))->save();
    for (auto _ : state) {
        setUpScene();
        auto scene = std::make_unique<Orbiloom>();
        scene->load();
        state.PauseTiming();
        if (scene->spheres.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the scene did not read back whole");
        }
        scene.reset();
        state.ResumeTiming();
    }
    setCounters(state, data);
}

// The document as Orbiloom::save builds it, without the scene behind it.
void BM_XmlWrite(benchmark::State& state) {
    const int spheres = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        ofxXmlSettings xml;
        int view = xml.addTag("tView");
        xml.pushTag("tView", view);
        xml.setValue("centerx", 448.0);
        xml.popTag();
        for (int i = 0; i < spheres; ++i) {
            xml.pushTag("sphere", xml.addTag("sphere"));
            xml.setValue("sampleId", i % 8);
            xml.setValue("centerX", i * 0.5);
            xml.setValue("centerY", -i * 0.25);
            for (int b = 0; b < ballsPerSphere; ++b) {
                xml.pushTag("element", xml.addTag("element"));
                xml.setValue("started", i + b);
                xml.setValue("ballEndX", b * 40.0);
                xml.setValue("ballEndY", i * 1.5);
                xml.setValue("sliderPercent", b / 36.0);
                xml.popTag();
            }
            xml.popTag();
        }
        bytes = xml.toString().size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_XmlRead(benchmark::State& state) {
    DataFolder data;
    makeScene(static_cast<int>(state.range(0)))->save();
    std::string text = sceneText(data);
    double sum = 0;
    for (auto _ : state) {
        ofxXmlSettings xml;
        xml.loadFromBuffer(text);
        int n = xml.getNumTags("sphere");
        for (int i = 0; i < n; ++i) {
            xml.pushTag("sphere", i);
            sum += xml.getValue("centerX", 0.0);
            int m = xml.getNumTags("element");
            for (int j = 0; j < m; ++j) {
                xml.pushTag("element", j);
                sum += xml.getValue("started", 0) + xml.getValue("ballEndX", 0.0) +
                       xml.getValue("ballEndY", 0.0) + xml.getValue("sliderPercent", 0.0);
                xml.popTag();
            }
            xml.popTag();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_SaveScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyForBackgroundSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSave)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveAndEndScene)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LoadScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmlWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmlRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ofSoundResetForTesting();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
