// The real program without any display: one log line, non-zero exit, no crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {
// The program sits in the build folder, one level above the test programs.
std::string programPath() {
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string dir(self, std::size_t(n));
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/orbiloom";
}
}  // namespace

// Runs the program with the given environment changes; its output and status.
struct ProgramRun {
    std::string output;
    int status = -1;
};
ProgramRun runProgram(const std::string& program, const std::string& env) {
    ProgramRun run;
    // Bounded: a program that runs on without a display must not hang the suite.
    std::string command = "env " + env + " timeout -s KILL 20 '" + program + "' 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

TEST(NoDisplay, ProgramSaysSoOnOneLineAndExitsWithFailure) {
    std::string program = programPath();
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
    ProgramRun run = runProgram(program, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    ASSERT_TRUE(WIFEXITED(run.status)) << "the program did not exit normally: " << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
}

// SDL would fall back to a driver that shows nothing, and the program would run
// on unseen, saving the scene whenever it is killed.
TEST(NoDisplay, DisplayWithoutServerIsNoDisplay) {
    std::string program = programPath();
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no program at " << program;
    const std::string display = ":4097";
    if (access(("/tmp/.X11-unix/X" + display.substr(1)).c_str(), F_OK) == 0) {
        GTEST_SKIP() << "a server runs at " << display;
    }
    ProgramRun run =
        runProgram(program, "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display);
    ASSERT_TRUE(WIFEXITED(run.status)) << "the program did not exit by itself: " << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(countOf(run.output, "[error] window: no display"), 1) << run.output;
    EXPECT_NE(run.output.find("DISPLAY=" + display), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("scene file"), std::string::npos) << run.output;
}
