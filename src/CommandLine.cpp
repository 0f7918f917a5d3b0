/*
 * Turns the program's arguments into one action with its settings, and holds the usage, help and
 * version texts. parse checks --help, then --version, anywhere in the list; next it takes out
 * --audio with its value. A --render anywhere passes every remaining argument on unparsed;
 * otherwise each remaining argument must be the single scene path.
 */
#include "CommandLine.h"

#include <algorithm>

#ifndef ORBILOOM_VERSION
// Used when the build defines no version.
#define ORBILOOM_VERSION "unknown"
#endif

namespace {

// Options that only a rendering takes; on their own they are a slip, not a scene.
const char* const renderOnly[] = {"--seconds", "--tempo", "--midi"};

// True only for an exact match with one of the three render options.
bool isRenderOnly(const std::string& a) {
    return std::find(std::begin(renderOnly), std::end(renderOnly), a) != std::end(renderOnly);
}

}  // namespace

const char* CommandLine::usage() {
    return "usage: orbiloom [--audio jack|sdl] [SCENE]\n"
           "       orbiloom --render SCENE --seconds N [--tempo BPM] [--midi OUT.mid] OUT.wav\n"
           "       orbiloom --help | --version\n";
}

std::string CommandLine::help() {
    return std::string(usage()) +
           "\n"
           "  SCENE             the scene to open and save; one that does not exist yet is\n"
           "                    made at the first save (default: orbiloom.dat in your folder)\n"
           "  --audio jack|sdl  the sound device: a running JACK server or SDL's; by default\n"
           "                    the program chooses\n"
           "  --render SCENE    write what SCENE sounds like into OUT.wav, without a window\n"
           "  --seconds N       how many seconds of it to render\n"
           "  --tempo BPM       render at this tempo (20 to 300 BPM), not the scene's\n"
           "  --midi OUT.mid    also write the impacts as a standard MIDI file\n"
           "  --help            print this and exit\n"
           "  --version         print the version and exit\n";
}

const char* CommandLine::version() {
    return ORBILOOM_VERSION;
}

CommandLine CommandLine::parse(const std::vector<std::string>& args) {
    CommandLine c;
    // Help is checked before version, so a list holding both prints the help.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        c.action = Action::help;
        return c;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        c.action = Action::version;
        return c;
    }
    // Marks c as an error with its reason and returns a copy of it, so each failure ends parse at
    // once.
    auto fail = [&c](const std::string& why) {
        c.action = Action::error;
        c.error = why;
        return c;
    };
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--audio") {
            rest.push_back(args[i]);
            continue;
        }
        // A second --audio, or one with nothing after it, fails; its value is checked only for
        // being non-empty.
        if (i + 1 >= args.size() || !c.audio.empty()) return fail("--audio wants jack or sdl");
        c.audio = args[++i];
        if (c.audio.empty()) return fail("--audio wants jack or sdl");
    }
    if (std::find(rest.begin(), rest.end(), "--render") != rest.end()) {
        c.action = Action::render;
        c.renderArgs = rest;
        return c;
    }
    // Example: "--audio sdl song.dat" gives audio "sdl" and scene "song.dat", while "a.dat b.dat"
    // fails.
    for (const std::string& a : rest) {
        if (isRenderOnly(a)) return fail(a + " goes with --render");
        if (a.empty()) return fail("an empty scene path");
        if (a[0] == '-') return fail("unknown option \"" + a + "\"");
        if (!c.scene.empty()) return fail("one scene at a time, not \"" + a + "\" as well");
        c.scene = a;
    }
    return c;
}
