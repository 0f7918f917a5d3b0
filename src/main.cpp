#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DataFolders.h"
#include "OfflineRender.h"
#include "SceneFiles.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "ofSoundMidi.h"
#include "ofSoundMixer.h"
#include "testApp.h"

namespace {

const char* const audioVariable = "ORBILOOM_AUDIO";

// `--audio jack|sdl`, else the environment, chooses the sound device. False
// for an --audio value that names no device.
bool chooseAudio(const std::string& option) {
    ofSoundBackend backend = ofSoundBackend::Auto;
    if (const char* env = std::getenv(audioVariable); env && *env) {
        if (!ofSoundParseBackend(env, backend)) {
            ofLogWarning() << "sound: " << audioVariable << "=" << env
                           << " names no device (jack, sdl or auto); choosing by itself";
        }
    }
    if (!option.empty() && !ofSoundParseBackend(option, backend)) return false;
    ofSoundSetBackend(backend);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine command = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (command.action == CommandLine::Action::help) {
        std::cout << CommandLine::help();
        return 0;
    }
    if (command.action == CommandLine::Action::version) {
        std::cout << "orbiloom " << CommandLine::version() << std::endl;
        return 0;
    }
    if (command.action == CommandLine::Action::play ||
        command.action == CommandLine::Action::render) {
        if (!chooseAudio(command.audio)) {
            command.action = CommandLine::Action::error;
            command.error = "--audio wants jack or sdl, not \"" + command.audio + "\"";
        }
    }
    if (command.action == CommandLine::Action::error) {
        std::cerr << "orbiloom: " << command.error << "\n" << CommandLine::usage();
        return 2;
    }
    // A scene named on the command line is opened where it is, and made
    // there at the first save when it does not exist yet.
    std::string scene;
    if (!command.scene.empty()) {
        std::error_code ec;
        scene = std::filesystem::absolute(command.scene, ec).lexically_normal().string();
        const std::string problem = SceneFiles::openProblem(scene);
        if (!problem.empty()) {
            std::cerr << "orbiloom: cannot open the scene: " << problem << std::endl;
            return 1;
        }
    }
    // A rendering reads the musician's folder but does not make it.
    const bool render = command.action == CommandLine::Action::render;
    DataFolders::setUp(DataFolders::resolve(DataFolders::fromProcess()), !render);
    if (render) return OfflineRender::run(command.renderArgs);
    // The window opens where and as large as it was left.
    WindowSettings settings;
    settings.load();
    // Which note each sample sends, kept beside the window settings.
    ofMidiMap midi;
    midi.load((std::filesystem::path(DataFolders::user()) / ofMidiMap::fileName).string());
    ofSoundSetMidiMap(midi);
    ofAppGlutWindow window;
    settings.applyTo(window);
    ofSetupOpenGL(&window, settings.width, settings.height,
                  settings.fullscreen ? OF_FULLSCREEN : OF_WINDOW);
    return ofRunApp(new testApp(scene));
}
