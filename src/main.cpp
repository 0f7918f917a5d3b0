#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "DataFolders.h"
#include "OfflineRender.h"
#include "WindowSettings.h"
#include "ofMain.h"
#include "ofSoundMidi.h"
#include "ofSoundMixer.h"
#include "testApp.h"

namespace {

const char* const audioVariable = "ORBILOOM_AUDIO";

// `--audio jack|sdl` (taken out of args), else the environment, chooses the
// sound device. False for a value that names no device.
bool chooseAudio(std::vector<std::string>& args) {
    ofSoundBackend backend = ofSoundBackend::Auto;
    if (const char* env = std::getenv(audioVariable); env && *env) {
        if (!ofSoundParseBackend(env, backend)) {
            ofLogWarning() << "sound: " << audioVariable << "=" << env
                           << " names no device (jack, sdl or auto); choosing by itself";
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--audio") continue;
        if (i + 1 >= args.size() || !ofSoundParseBackend(args[i + 1], backend)) return false;
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        break;
    }
    ofSoundSetBackend(backend);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!chooseAudio(args)) {
        std::cerr << "orbiloom: --audio wants jack or sdl\nusage: orbiloom [--audio jack|sdl]\n"
                  << OfflineRender::usage() << std::endl;
        return 2;
    }
    // Any other argument asks for an offline rendering; none starts the instrument.
    // A rendering reads the musician's folder but does not make it.
    const bool render = !args.empty();
    DataFolders::setUp(DataFolders::resolve(DataFolders::fromProcess()), !render);
    if (render) return OfflineRender::run(args);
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
    return ofRunApp(new testApp());
}
