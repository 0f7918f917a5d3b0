// The command line: what each form of arguments asks for, and what the
// program answers with its exit status, without opening a window.
#include "CommandLine.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TempDataFolder.h"
#include "gtest/gtest.h"

namespace fs = std::filesystem;

// Each case gives the action that parse must pick, and scene and audio are checked only for the
// actions that carry them. --help wins even after an unknown option, so "a.dat --bogus --help"
// gives help and not error. Two scenes, --seconds or --tempo without --render, a repeated or
// valueless --audio, and an empty argument are each errors.
TEST(CommandLine, EachFormOfArgumentsAsksForOneThing) {
    using A = CommandLine::Action;
    // Expected outcome of one argument list; scene and audio are left empty where that action does
    // not use them.
    struct Case {
        std::vector<std::string> args;
        A action;
        std::string scene, audio;
    };
    const Case cases[] = {
        {{}, A::play, "", ""},
        {{"my groove.orbiloom"}, A::play, "my groove.orbiloom", ""},
        {{"--audio", "jack", "a.dat"}, A::play, "a.dat", "jack"},
        {{"a.dat", "--audio", "sdl"}, A::play, "a.dat", "sdl"},
        {{"--help"}, A::help, "", ""},
        {{"-h"}, A::help, "", ""},
        {{"a.dat", "--bogus", "--help"}, A::help, "", ""},
        {{"--version"}, A::version, "", ""},
        {{"--render", "s.dat", "--seconds", "2", "o.wav"}, A::render, "", ""},
        {{"--audio", "sdl", "--render", "s", "--seconds", "2", "o.wav"}, A::render, "", "sdl"},
        {{"a.dat", "b.dat"}, A::error, "", ""},
        {{"--bogus"}, A::error, "", ""},
        {{"--seconds", "3"}, A::error, "", ""},
        {{"--tempo", "120", "a.dat"}, A::error, "", ""},
        {{"--audio"}, A::error, "", ""},
        {{"--audio", "jack", "--audio", "sdl"}, A::error, "", ""},
        {{""}, A::error, "", ""},
    };
    for (const Case& c : cases) {
        std::string line;
        // Builds the trace shown on failure, e.g. {"a.dat", "--audio", "sdl"} gives "[a.dat]
        // [--audio] [sdl] ", so an empty argument shows as "[] ".
        for (const std::string& a : c.args) line += "[" + a + "] ";
        const CommandLine got = CommandLine::parse(c.args);
        EXPECT_EQ(got.action, c.action) << line;
        // The error text must be non-empty for error and empty for every other action.
        EXPECT_EQ(got.error.empty(), c.action != A::error) << line << got.error;
        if (c.action == A::play) {
            EXPECT_EQ(got.scene, c.scene) << line;
        }
        if (c.action == A::play || c.action == A::render) {
            EXPECT_EQ(got.audio, c.audio) << line;
        }
        // For render, audio is taken out of the arguments passed on, which start at --render; e.g.
        // "--audio sdl --render s --seconds 2 o.wav" gives audio "sdl" and renderArgs beginning
        // "--render".
        if (c.action == A::render) {
            EXPECT_EQ(std::count(got.renderArgs.begin(), got.renderArgs.end(), "--audio"), 0)
                << line;
            EXPECT_EQ(got.renderArgs.front(), "--render") << line;
        }
    }
}

namespace {

// Every --option the usage names.
std::set<std::string> optionsIn(const std::string& text) {
    std::set<std::string> found;
    // Matches "--" followed by lowercase letters; the set keeps each option once, however often
    // the text repeats it.
    const std::regex option("--[a-z]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// A status of -1 means no exit status: popen failed or the program did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out;  // stdout and stderr
};

// The built program (beside the tests' working folder, the build folder).
ProgramRun runProgram(const std::string& args, const std::string& env = "") {
    // The env prefix comes first; ORBILOOM_AUDIO is blanked and SDL gets its dummy driver, so no
    // sound device is needed, and 2>&1 sends stderr into the pipe as well.
    const std::string command =
        env + " ORBILOOM_AUDIO= SDL_AUDIODRIVER=dummy ./orbiloom " + args + " 2>&1";
    ProgramRun r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int raw = pclose(p);
    // A run ended by a signal has no exit code, so it is recorded as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

}  // namespace

// The usage names every option, and so does the man page's synopsis.
TEST(CommandLine, TheUsageAndTheManPageNameEveryOption) {
    const std::set<std::string> usage = optionsIn(CommandLine::usage());
    for (const char* o :
         {"--audio", "--render", "--seconds", "--tempo", "--midi", "--help", "--version"}) {
        EXPECT_EQ(usage.count(o), 1u) << o;
    }
    const std::string help = CommandLine::help();
    for (const std::string& o : usage) {
        // Each option in the usage must begin a line of --help, indented by two spaces.
        EXPECT_NE(help.find("  " + o), std::string::npos) << o << " has no line in --help";
    }
    std::ifstream in(std::string(REPO_DATA_DIR) + "/../packaging/orbiloom.1.in");
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The synopsis is the text between the two section headings; the asserts stop the test before
    // substr could run with npos.
    const std::size_t from = page.find(".SH SYNOPSIS"), to = page.find(".SH DESCRIPTION");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // The page writes a dash as \-.
    const std::string synopsis =
        std::regex_replace(page.substr(from, to - from), std::regex(R"(\\-)"), "-");
    // Equality of the sets means the synopsis names no option that the usage lacks, and the usage
    // none that the synopsis lacks.
    EXPECT_EQ(optionsIn(synopsis), usage);
}

TEST(CommandLine, TheProgramAnswersWithItsExitStatus) {
    // runProgram starts ./orbiloom, so the tests must run in the build folder.
    ASSERT_TRUE(fs::exists("orbiloom")) << "run from the build folder";
    TempDataFolder data;
    data.write("not-a-scene.txt", "hello, not XML");
    data.folder("a-folder");
    // The user folder lies inside the temp folder but is never created; the last check shows that
    // none of these runs made it.
    const std::string env = "ORBILOOM_USER_FOLDER=" + data.path("user");
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Exit 0 for help and version, 2 for arguments that cannot be parsed, and 1 for a scene that
    // cannot be opened or rendered.
    const Case cases[] = {
        {"--help", 0, CommandLine::usage()},
        {"--version", 0, std::string("orbiloom ") + CommandLine::version()},
        {"--bogus", 2, "unknown option"},
        {"--audio nothing", 2, "--audio wants jack or sdl"},
        {"a.orbiloom b.orbiloom", 2, "one scene at a time"},
        {"--seconds 3", 2, "--seconds goes with --render"},
        {"'" + data.path("nowhere/my.orbiloom") + "'", 1, "there is no folder"},
        {"'" + data.path("a-folder") + "'", 1, "is a folder"},
        {"'" + data.path("not-a-scene.txt") + "'", 1, "is not a readable scene file"},
        {"--render '" + data.path("not-a-scene.txt") + "' --seconds 1 '" + data.path("o.wav") + "'",
         1, "is not a readable scene file"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(c.args, env);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        // Each argument error also prints the usage.
        if (c.status == 2) {
            EXPECT_NE(r.out.find("usage: orbiloom"), std::string::npos) << c.args;
        }
    }
    // A failed open must leave the file it rejected unchanged.
    EXPECT_EQ(data.read("not-a-scene.txt"), "hello, not XML");
    EXPECT_FALSE(fs::exists(data.path("user"))) << "nothing opened, nothing made";
}
