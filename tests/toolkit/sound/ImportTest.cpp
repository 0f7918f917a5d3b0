// Importing a sound file of any readable format as a float WAV copy.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "SoundTestSupport.h"
#include "ofSoundBuffer.h"
#include "ofSoundFile.h"

using namespace soundtest;
namespace fs = std::filesystem;

namespace {

// Runs the shell's `command -v`, which exits with 0 only when sox is on the PATH; its output is
// discarded so the test log stays quiet.
bool haveSox() {
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

// Lists the entries of folder whose names begin with a dot, so a test can check that an import
// left no hidden working copy behind.
std::vector<std::string> hiddenFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    }
    return out;
}

}  // namespace

// The 16-bit and 24-bit WAVs always run; FLAC and AIFF copies, made by sox from the 24-bit file,
// join them only where sox is installed.
TEST(SoundImport, ReadableFormatsBecomeTheSameSoundAsWav) {
    TempDir dir;
    std::vector<float> stereo = tone(22050, 2, 2000, 300, 0.7);
    writeFile(dir.file("a16.wav"), wavBytes(22050, 2, stereo));
    writeFile(dir.file("a24.wav"), wav24Bytes(22050, 2, stereo));
    std::vector<std::string> sources = {"a16.wav", "a24.wav"};
    if (haveSox()) {
        std::string cmd = "sox " + dir.file("a24.wav") + " " + dir.file("a.flac") + " && sox " +
                          dir.file("a24.wav") + " " + dir.file("a.aiff");
        // An assertion rather than an expectation, so a failed conversion ends the test before the
        // loop looks for files that were never written.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        sources.push_back("a.flac");
        sources.push_back("a.aiff");
    }
    for (const std::string& name : sources) {
        SCOPED_TRACE(name);
        std::string target = dir.file(name + ".out.wav");
        std::string error;
        ASSERT_TRUE(ofSoundImportAsWav(dir.file(name), target, error)) << error;
        auto in = ofSoundLoadBuffer(dir.file(name));
        auto out = ofSoundLoadBuffer(target);
        ASSERT_TRUE(in && out);
        EXPECT_EQ(out->sampleRate, 22050);
        EXPECT_EQ(out->channels, 2);
        // Asserted, so a case with the wrong length stops before the sample comparison below.
        ASSERT_EQ(out->frames, 2000u);
        // The decoded values themselves are kept: float holds them exactly.
        EXPECT_TRUE(std::equal(in->samples.begin(), in->samples.end(), out->samples.begin()));
    }
    EXPECT_TRUE(hiddenFiles(dir.path).empty());
}

// Each case pairs a source that must be refused with a phrase its error message must contain.
TEST(SoundImport, UnreadableOrEmptyFilesAreRefusedAndLeaveNothing) {
    TempDir dir;
    writeFile(dir.file("noise.wav"), "this is not a sound file at all");
    writeFile(dir.file("empty.wav"), wavBytes(44100, 1, {}));
    writeFile(dir.file("zero.flac"), "");
    writeFile(dir.file("cut.wav"), wavBytes(44100, 1, tone(44100, 1, 100, 440, 0.5), 5000));
    fs::create_directory(dir.file("folder.wav"));
    struct Case {
        std::string name, reason;
    };
    std::vector<Case> cases = {
        {"noise.wav", "not a sound file"},    {"empty.wav", "no sound"},
        {"zero.flac", "not a sound file"},    {"cut.wav", "truncated"},
        {"folder.wav", "not a regular file"}, {"absent.wav", "no such file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses one target name, so a copy left by one refusal would also fail the next
        // case's existence check.
        std::string target = dir.file("8.wav");
        std::string error;
        EXPECT_FALSE(ofSoundImportAsWav(dir.file(c.name), target, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_TRUE(hiddenFiles(dir.path).empty());
}

// The importer must refuse rather than overwrite; reading with >> yields the first word, "keep",
// only if the original contents survive.
TEST(SoundImport, AnExistingTargetIsNeverReplaced) {
    TempDir dir;
    writeFile(dir.file("in.wav"), wavBytes(44100, 1, tone(44100, 1, 500, 440, 0.5)));
    writeFile(dir.file("3.wav"), "keep me");
    std::string error;
    EXPECT_FALSE(ofSoundImportAsWav(dir.file("in.wav"), dir.file("3.wav"), error));
    EXPECT_FALSE(error.empty());
    std::string kept;
    std::ifstream(dir.file("3.wav")) >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_TRUE(hiddenFiles(dir.path).empty());
}

// A kill during an import leaves its hidden copy behind. Copies of processes
// that are gone (or of this one, which imports nothing yet), and those of
// earlier versions, which named no process, are removed; those of a running
// process and every other file stay.
TEST(SoundImport, CopiesLeftByEndedImportsAreRemoved) {
    // The child exits at once and waitpid reaps it, so its pid names a process that has ended.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), own = std::to_string(getpid());
    // The parent of the test process is still running while the test runs, so a copy named after
    // it must stay.
    const std::string alive = std::to_string(getppid());
    TempDir dir;
    const std::vector<std::string> removed = {".import-" + gone + ".0", ".import-" + own + ".12",
                                              ".import-Ab3xZ9"};
    // These names differ in form from the removed ones: no counter, a counter that is not a
    // number, a shorter suffix, or an extra extension.
    const std::vector<std::string> kept = {
        ".import-" + alive + ".0", ".import-" + gone, ".import-" + gone + ".x",
        ".import-Ab3xZ",           "3.wav",           ".import-Ab3xZ9.wav"};
    for (const std::string& name : removed) writeFile(dir.file(name), "half");
    for (const std::string& name : kept) writeFile(dir.file(name), "keep");

    // The return value counts the files removed, here the three in removed.
    EXPECT_EQ(ofSoundRemoveAbandonedImports(dir.path), int(removed.size()));
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}
