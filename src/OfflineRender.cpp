#include "OfflineRender.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <locale>
#include <memory>
#include <sstream>

#include "CommandLine.h"
#include "DataFolders.h"
#include "MidiTake.h"
#include "MusicClock.h"
#include "Orbiloom.h"
#include "RenderOutput.h"
#include "Sampler.h"
#include "Sphere.h"
#include "Tempo.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "ofSoundMixer.h"

namespace fs = std::filesystem;

namespace {

constexpr int blockFrames = 512;  // as the device asks for them

// Plain decimal seconds: digits with at most one decimal point, nothing
// else (no sign, exponent, hexadecimal, spaces, "inf" or "nan").
bool isPlainDecimal(const std::string& text) {
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// At least one output frame and at most the documented limit.
bool parseSeconds(const std::string& text, double& seconds) {
    if (!isPlainDecimal(text)) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> seconds;
    return !in.fail() && std::llround(seconds * ofSoundGetSampleRate()) >= 1 &&
           seconds <= OfflineRender::maxSeconds;
}

bool parseTempo(const std::string& text, double& bpm) {
    if (!isPlainDecimal(text)) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> bpm;
    return !in.fail() && bpm >= Tempo::minBpm && bpm <= Tempo::maxBpm;
}

// A scene whose spheres all lack their sample would render silence: that is
// no rendering of it. (Each missing sample was named in the log on reading.)
bool checkSomethingSounds(const Orbiloom& scene, const std::string& scenePath, std::string& error) {
    if (scene.spheres.empty()) return true;
    for (const Sphere* sphere : scene.spheres) {
        if (Sampler::hasSound(sphere->sampleId)) return true;
    }
    error = "no sphere of " + scenePath + " has its sample in the bank; nothing would sound";
    return false;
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
        if (RenderOutput::stopSignal() != 0) {
            error =
                std::string("stopped by ") + RenderOutput::signalName(RenderOutput::stopSignal());
            return false;
        }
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

long long OfflineRender::frameStart(long long k, int rate) {
    return (k * rate + frameRate / 2) / frameRate;
}

bool OfflineRender::parse(const std::vector<std::string>& args, Options& options,
                          std::string& error) {
    options = Options();
    bool haveScene = false, haveSeconds = false, haveTempo = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--render" && hasValue && !haveScene) {
            options.scene = args[++i];
            haveScene = true;
        } else if (a == "--seconds" && hasValue && !haveSeconds) {
            haveSeconds = true;
            if (!parseSeconds(args[++i], options.seconds)) {
                error =
                    "--seconds wants plain decimal seconds, at least one frame and at most "
                    "86400, not \"" +
                    args[i] + "\"";
                return false;
            }
        } else if (a == "--midi" && hasValue && options.midi.empty() && !args[i + 1].empty()) {
            options.midi = args[++i];
        } else if (a == "--tempo" && hasValue && !haveTempo) {
            haveTempo = true;
            if (!parseTempo(args[++i], options.tempo)) {
                error = "--tempo wants a tempo of 20 to 300 BPM, not \"" + args[i] + "\"";
                return false;
            }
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
    RenderOutput output;
    const std::string scenePath = fs::absolute(options.scene).string();
    if (!checkScene(scenePath, error)) return false;
    Orbiloom scene;
    setUpScene(scene, scenePath);
    if (stoppedBy() != 0) {
        error = std::string("stopped by ") + RenderOutput::signalName(stoppedBy());
        return false;
    }
    // The MIDI file is an output too: neither may replace the scene or a
    // sample, nor the MIDI file the sound, and both must be writable before
    // anything is rendered.
    const std::vector<std::string> banks = DataFolders::sampleFolders();
    const bool withMidi = !options.midi.empty();
    if (!RenderOutput::check(options.out, scenePath, banks, error) ||
        (withMidi && !RenderOutput::check(options.midi, scenePath, banks, error)) ||
        !checkSomethingSounds(scene, options.scene, error)) {
        return false;
    }
    if (withMidi && RenderOutput::sameOutput(options.midi, options.out)) {
        error = "the MIDI file " + options.midi + " would overwrite the sound " + options.out;
        return false;
    }
    const int rate = ofSoundGetSampleRate();
    if (!output.open(options.out, rate, error)) return false;
    if (withMidi && !output.openSecond(options.midi, error)) return false;
    if (options.tempo > 0) scene.setTempoFromOutside(options.tempo);
    std::unique_ptr<MidiTake> midi;
    if (withMidi) midi = std::make_unique<MidiTake>(midiMap(), rate, MusicClock::tempo().bpm());
    if (!renderFrames(scene, options, rate, output.file, midi.get(), error)) {
        if (stoppedBy() == 0) error = "cannot write " + options.out + ": " + error;
        return false;
    }
    const std::uint64_t end = std::uint64_t(std::llround(options.seconds * rate));
    return output.finish(error, midi ? midi->finish(end) : std::string());
}

int OfflineRender::stoppedBy() {
    return RenderOutput::stopSignal();
}

int OfflineRender::run(const std::vector<std::string>& args) {
    Options options;
    std::string error;
    if (!parse(args, options, error)) {
        std::cerr << "orbiloom: " << error << "\n" << CommandLine::usage() << std::flush;
        return 2;
    }
    if (!render(options, error)) {
        const int signal = stoppedBy();
        if (signal == 0) {
            std::cerr << "orbiloom: cannot render: " << error << std::endl;
            return 1;
        }
        std::cerr << "orbiloom: rendering " << error << "; " << options.out << " is left as it was"
                  << std::endl;
        // Ends the way the signal ends a program, so a shell or script that
        // sent it sees it.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 128 + signal;
    }
    ofLogNotice() << "rendered " << options.seconds << " s of " << options.scene << " to "
                  << options.out;
    return 0;
}
