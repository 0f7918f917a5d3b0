#include "OfflineRender.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "DataFolders.h"
#include "MidiTake.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "ofSoundMixer.h"

namespace fs = std::filesystem;

namespace {

constexpr int blockFrames = 512;  // as the device asks for them

bool parseSeconds(const std::string& text, double& seconds) {
    std::size_t used = 0;
    try {
        seconds = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && std::isfinite(seconds) && seconds > 0 &&
           seconds <= OfflineRender::maxSeconds;
}

// The scene must be there and well-formed: rendering an empty scene in its
// place would only hide the mistake.
bool checkScene(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = "no scene file " + path;
        return false;
    }
    ofxXmlSettings xml;
    if (!xml.loadFile(path)) {
        error = path + " is not a readable scene file";
        return false;
    }
    return true;
}

// The program's start-up without a window: the bank, then the scene with its
// saved view in a window of the program's size. Nothing is drawn, so no
// picture is read.
void setUpScene(Orbiloom& scene, const std::string& scenePath) {
    int width = 0, height = 0;
    OfflineRender::windowSize(width, height);
    ofAppStateSetWindowSize(width, height);
    ofSetFrameRate(OfflineRender::frameRate);
    ofAppStateSetMeasuredFrameRate(float(OfflineRender::frameRate));
    ofTestSetElapsedTimeMillis(0);
    Sampler::loadDirs(DataFolders::sampleFolders());
    scene.sceneFileName = scenePath;
    scene.setup(false);
}

// The notes each sample sends, as live.
ofMidiMap midiMap() {
    ofMidiMap map;
    map.load((fs::path(DataFolders::user()) / ofMidiMap::fileName).string());
    return map;
}

// Renders the output frames [from, to) in device-sized blocks into the file,
// and their impacts into the MIDI take when there is one.
bool renderSound(long long from, long long to, ofSoundWavWriter& out, std::vector<float>& block,
                 MidiTake* midi, std::string& error) {
    for (long long at = from; at < to; at += blockFrames) {
        int n = int(std::min<long long>(blockFrames, to - at));
        ofSoundRender(block.data(), n);
        if (midi) midi->addBlock(std::uint64_t(at), n);
        if (!out.write(block.data(), std::size_t(n), error)) return false;
    }
    return true;
}

// Frame by frame: the scene updates at the time of the frame's first output
// frame, then the sound up to the next frame is rendered.
bool renderFrames(Orbiloom& scene, const OfflineRender::Options& options, int rate,
                  ofSoundWavWriter& out, MidiTake* midi, std::string& error) {
    const long long total = std::llround(options.seconds * rate);
    std::vector<float> block(2 * blockFrames);
    for (long long k = 0; OfflineRender::frameStart(k, rate) < total; ++k) {
        const long long start = OfflineRender::frameStart(k, rate);
        ofTestSetElapsedTimeMillis(start * 1000 / rate);
        scene.update();
        const long long end = std::min(total, OfflineRender::frameStart(k + 1, rate));
        if (!renderSound(start, end, out, block, midi, error)) return false;
    }
    return true;
}

}  // namespace

void OfflineRender::windowSize(int& width, int& height) {
    WindowSettings settings;
    settings.load();
    // A fullscreen window takes the screen's size, which is not known here.
    if (settings.fullscreen) {
        ofLogNotice() << "render: the window was left fullscreen; rendering for its windowed size "
                      << settings.width << " x " << settings.height;
    }
    width = settings.width;
    height = settings.height;
}

const char* OfflineRender::usage() {
    return "usage: orbiloom --render SCENE --seconds N [--midi OUT.mid] OUT.wav";
}

long long OfflineRender::frameStart(long long k, int rate) {
    return (k * rate + frameRate / 2) / frameRate;
}

bool OfflineRender::parse(const std::vector<std::string>& args, Options& options,
                          std::string& error) {
    options = Options();
    bool haveScene = false, haveSeconds = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--render" && hasValue && !haveScene) {
            options.scene = args[++i];
            haveScene = true;
        } else if (a == "--seconds" && hasValue && !haveSeconds) {
            haveSeconds = true;
            if (!parseSeconds(args[++i], options.seconds)) {
                error = "--seconds wants a number of seconds above 0, at most 86400, not \"" +
                        args[i] + "\"";
                return false;
            }
        } else if (a == "--midi" && hasValue && options.midi.empty() && !args[i + 1].empty()) {
            options.midi = args[++i];
        } else if (!a.empty() && a[0] != '-' && options.out.empty()) {
            options.out = a;
        } else {
            error = "unexpected argument \"" + a + "\"";
            return false;
        }
    }
    if (!haveScene || !haveSeconds || options.out.empty()) {
        error = !haveScene     ? "--render SCENE is missing"
                : !haveSeconds ? "--seconds N is missing"
                               : "the output file is missing";
        return false;
    }
    return true;
}

bool OfflineRender::render(const Options& options, std::string& error) {
    const std::string scenePath = fs::absolute(options.scene).string();
    if (!checkScene(scenePath, error)) return false;
    std::error_code ec;
    if (fs::equivalent(scenePath, options.out, ec)) {
        error = "the output would overwrite the scene " + options.scene;
        return false;
    }
    if (!options.midi.empty() &&
        (fs::equivalent(scenePath, options.midi, ec) ||
         fs::absolute(options.midi, ec) == fs::absolute(options.out, ec))) {
        error = "the MIDI file would overwrite the scene or the sound";
        return false;
    }
    const int rate = ofSoundGetSampleRate();
    ofSoundWavWriter out;
    if (!out.open(options.out, rate, 2, error)) {
        error = "cannot write " + options.out + ": " + error;
        return false;
    }
    Orbiloom scene;
    setUpScene(scene, scenePath);
    std::unique_ptr<MidiTake> midi;
    if (!options.midi.empty()) midi = std::make_unique<MidiTake>(midiMap(), rate);
    if (renderFrames(scene, options, rate, out, midi.get(), error) && out.close(error)) {
        const std::uint64_t end = std::uint64_t(std::llround(options.seconds * rate));
        return !midi || midi->save(options.midi, end, error);
    }
    error = "cannot write " + options.out + ": " + error;
    // A file cut short is no rendering.
    std::string ignored;
    out.close(ignored);
    fs::remove(options.out, ec);
    return false;
}

int OfflineRender::run(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!parse(args, options, error)) {
        std::cerr << "orbiloom: " << error << "\n" << usage() << std::endl;
        return 2;
    }
    if (!render(options, error)) {
        std::cerr << "orbiloom: cannot render: " << error << std::endl;
        return 1;
    }
    ofLogNotice() << "rendered " << options.seconds << " s of " << options.scene << " to "
                  << options.out;
    return 0;
}
