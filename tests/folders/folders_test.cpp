/*
 * Tests how DataFolders picks the shipped folder and the musician's folder, first from a hand-made
 * environment and then from the real process environment, and how the folders it sets up are used
 * afterwards. The fixture tests then run against a temporary tree. They check the paths that
 * ofToDataPath, the scene, the window settings, the recordings and the sample folders lead to.
 * They also check what happens when the musician's folder cannot be made, and how Sampler numbers
 * shipped and dropped samples across a reload.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DataFolders.h"
#include "Orbiloom.h"
#include "Sampler.h"
#include "Sphere.h"
#include "TempDataFolder.h"
#include "WindowSettings.h"
#include "ofMain.h"

namespace fs = std::filesystem;

namespace {

// The base case: an executable under /opt/orbiloom/bin and a home, with no option and no
// XDG_DATA_HOME set; each table case starts from this.
DataFolders::Environment installed() {
    DataFolders::Environment env;
    env.executable = "/opt/orbiloom/bin/orbiloom";
    env.home = "/home/ada";
    return env;
}

// Each case changes one or two fields. The expected paths show that the option beats
// XDG_DATA_HOME, that an empty home still yields "/.local/share/orbiloom/", and that besideData
// puts both folders in the build's data/ unless the option names the user folder.
TEST(DataFoldersResolve, FolderRules) {
    struct Case {
        const char* what;
        DataFolders::Environment env;
        const char* shipped;
        const char* user;
    };
    // Copies the base environment, applies the case's change to the copy and returns it, so that
    // each case spells out only what differs.
    auto with = [](auto change) {
        DataFolders::Environment env = installed();
        change(env);
        return env;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME unset", installed(), "/opt/orbiloom/share/orbiloom/",
         "/home/ada/.local/share/orbiloom/"},
        {"XDG_DATA_HOME set", with([](auto& e) { e.xdgDataHome = "/data/ada/"; }),
         "/opt/orbiloom/share/orbiloom/", "/data/ada/orbiloom/"},
        {"relative XDG_DATA_HOME is ignored", with([](auto& e) { e.xdgDataHome = "data"; }),
         "/opt/orbiloom/share/orbiloom/", "/home/ada/.local/share/orbiloom/"},
        {"no home at all", with([](auto& e) { e.home = ""; }), "/opt/orbiloom/share/orbiloom/",
         "/.local/share/orbiloom/"},
        {"the option's folder wins", with([](auto& e) {
             e.userFolder = "/tmp/take";
             e.xdgDataHome = "/data/ada";
         }),
         "/opt/orbiloom/share/orbiloom/", "/tmp/take/"},
        {"build tree keeps everything in data/", with([](auto& e) {
             e.executable = "/src/orbiloom/build/orbiloom";
             e.besideData = true;
             e.xdgDataHome = "/data/ada";
         }),
         "/src/orbiloom/build/data/", "/src/orbiloom/build/data/"},
        {"build tree with the option", with([](auto& e) {
             e.executable = "/src/orbiloom/build/orbiloom";
             e.besideData = true;
             e.userFolder = "/tmp/take/";
         }),
         "/src/orbiloom/build/data/", "/tmp/take/"},
    };
    // Resolves every case, and names the case in any failed expectation.
    for (const Case& c : cases) {
        const DataFolders::Layout layout = DataFolders::resolve(c.env);
        EXPECT_EQ(layout.shipped, c.shipped) << c.what;
        EXPECT_EQ(layout.user, c.user) << c.what;
    }
}

// Sets or unsets a variable for one test and puts the old value back.
class ScopedVariable {
public:
    // previous stays empty when the variable is unset; hadValue records whether the destructor
    // must restore the value or unset it.
    ScopedVariable(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        hadValue = std::getenv(name) != nullptr;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back exactly what was there before, so that the variables do not leak into later tests.
    ~ScopedVariable() {
        if (hadValue) {
            setenv(name, previous.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// The variables the README names reach the rules, and a missing HOME falls
// back to the password entry's home.
TEST(DataFoldersResolve, TheProcessEnvironmentIsRead) {
    {
        ScopedVariable option("ORBILOOM_USER_FOLDER", "/tmp/take");
        ScopedVariable xdg("XDG_DATA_HOME", "/data/ada");
        ScopedVariable home("HOME", "/home/ada");
        const DataFolders::Environment env = DataFolders::fromProcess();
        EXPECT_EQ(env.userFolder, "/tmp/take");
        EXPECT_EQ(env.xdgDataHome, "/data/ada");
        EXPECT_EQ(env.home, "/home/ada");
        // The executable is compared after resolving links, since /proc/self/exe is a link to the
        // running test binary.
        EXPECT_EQ(fs::path(env.executable), fs::canonical("/proc/self/exe"));
    }
    // The block's variables have been restored by now; these three unset all of them for the
    // fallback check.
    ScopedVariable option("ORBILOOM_USER_FOLDER", nullptr);
    ScopedVariable xdg("XDG_DATA_HOME", nullptr);
    ScopedVariable home("HOME", nullptr);
    const DataFolders::Environment env = DataFolders::fromProcess();
    EXPECT_TRUE(env.userFolder.empty());
    EXPECT_TRUE(env.xdgDataHome.empty());
    // With HOME unset, the home must come from the password entry of the current user.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(env.home, entry->pw_dir);
}

// A quiet 16-bit mono WAV of a tenth of a second at 8 kHz.
void writeWav(const fs::path& file) {
    // 800 frames at 8000 Hz give 0.1 s. The RIFF size of 36 + bytes counts "WAVE", the 24-byte fmt
    // chunk and the 8-byte data header.
    fs::create_directories(file.parent_path());
    const std::uint32_t frames = 800, bytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Byte rate 8000 × 2, then a block align of 2 bytes for one 16-bit channel.
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    // At most 799 × 37 = 29563, so no value wraps in 16 bits.
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(i * 37));
}

// A shipped folder and a place for the musician's, both temporary; the
// process's folders come back to the plain data folder afterwards.
class DataFoldersTest : public ::testing::Test {
protected:
    // A window size and a frame rate are set so that a scene can be set up without a real window;
    // shipped ends in "/" like the expected paths.
    void SetUp() override {
        ofAppStateSetWindowSize(1280, 720);
        ofAppStateSetMeasuredFrameRate(60);
        clearBank();
        shipped = tmp.folder("share/orbiloom") + "/";
    }
    void TearDown() override {
        clearBank();
        // Sets the folders back to the temporary root, with no user folder and with false as the
        // second argument.
        DataFolders::setUp({tmp.root().string(), ""}, false);
    }
    static void clearBank() {
        // The bank owns its samples, so each is deleted before the pointers are dropped.
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
    }
    std::vector<std::string> bankPaths() const {
        std::vector<std::string> paths;
        // Paths in id order, so that a test can compare the numbering directly.
        for (int id = 0; id < static_cast<int>(Sampler::samples.size()); ++id) {
            paths.push_back(Sampler::getPath(id));
        }
        return paths;
    }

    TempDataFolder tmp;
    std::string shipped;
};

TEST_F(DataFoldersTest, FirstRunMakesTheFolderAndPathsLeadIntoIt) {
    const std::string user = tmp.path("xdg/orbiloom") + "/";
    // With true, the missing user folder is made, and no problem is reported.
    ASSERT_TRUE(DataFolders::setUp({shipped, user}, true));
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_TRUE(DataFolders::problem().empty());
    EXPECT_EQ(ofToDataPath("sphereIn.png"), shipped + "sphereIn.png");
    EXPECT_EQ(DataFolders::scene(), user + "orbiloom.dat");
    EXPECT_EQ(DataFolders::windowSettings(), user + "window.xml");
    EXPECT_EQ(DataFolders::recordings(), user + "recordings");
    EXPECT_EQ(DataFolders::userSamples(), user + "sfx");
    // The user's sfx folder is listed only once it exists on disk.
    EXPECT_EQ(DataFolders::sampleFolders(), std::vector<std::string>{shipped + "sfx"});
    fs::create_directories(user + "sfx");
    EXPECT_EQ(DataFolders::sampleFolders(),
              (std::vector<std::string>{shipped + "sfx", user + "sfx"}));
}

TEST_F(DataFoldersTest, OneFolderServesBothInTheBuildTree) {
    // When both folders are the same, its sfx appears only once.
    ASSERT_TRUE(DataFolders::setUp({shipped, shipped}, true));
    EXPECT_EQ(DataFolders::sampleFolders(), std::vector<std::string>{shipped + "sfx"});
}

// A folder below a plain file cannot be made even by root, as CI runs.
TEST_F(DataFoldersTest, UnwritableFolderIsReportedAndTheInstrumentPlaysOn) {
    // A path below this plain file cannot become a folder.
    tmp.write("plain-file", "not a folder");
    const std::string user = tmp.path("plain-file/orbiloom") + "/";
    writeWav(shipped + "sfx/0.wav");
    writeWav(shipped + "sfx/1.wav");

    // The log is captured so that the scene's failed save can be found in it.
    ofLogCapture(true);
    EXPECT_FALSE(DataFolders::setUp({shipped, user}, true));
    EXPECT_NE(DataFolders::problem().find(user), std::string::npos) << DataFolders::problem();
    EXPECT_NE(DataFolders::problem().find("will not be kept"), std::string::npos);

    // The shipped samples still play, and a scene can be made.
    Sampler::loadDirs(DataFolders::sampleFolders());
    EXPECT_EQ(Sampler::samples.size(), 2u);
    EXPECT_EQ(Sampler::getPath(1), shipped + "sfx/1.wav");
    Orbiloom scene;
    scene.sceneFileName = DataFolders::scene();
    // The scene is given a sphere so that there is something to save.
    scene.setup(false);
    scene.spheres.push_back(new Sphere(Orbiloom::context, ofVec2f(0, 0), 1));

    // Saving says that it failed; nothing lands in the shipped folder.
    scene.save();
    EXPECT_FALSE(WindowSettings().save());
    const std::vector<std::string> lines = ofLogCaptured();
    ofLogCapture(false);
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("scene file: could not write") != std::string::npos;
    });
    EXPECT_TRUE(reported);
    // A failed write must not fall back to the shipped folder.
    EXPECT_FALSE(fs::exists(shipped + "orbiloom.dat"));
    EXPECT_FALSE(fs::exists(shipped + "window.xml"));
}

// The musician's numbered file keeps its number when an upgrade ships a
// sample with the same one; the shipped sample then follows the named ones.
TEST_F(DataFoldersTest, BankJoinsShippedAndMusiciansSamples) {
    const std::string user = tmp.path("home/orbiloom") + "/";
    ASSERT_TRUE(DataFolders::setUp({shipped, user}, true));
    writeWav(shipped + "sfx/0.wav");
    writeWav(shipped + "sfx/1.wav");
    writeWav(user + "sfx/2.wav");  // dropped by the musician
    writeWav(user + "sfx/kick.wav");
    // The shipped numbered files come first, then the musician's numbered and named ones.
    Sampler::loadDirs(DataFolders::sampleFolders());
    const std::vector<std::string> before = {shipped + "sfx/0.wav", shipped + "sfx/1.wav",
                                             user + "sfx/2.wav", user + "sfx/kick.wav"};
    EXPECT_EQ(bankPaths(), before);

    // The upgrade ships 2.wav and 4.wav.
    writeWav(shipped + "sfx/2.wav");
    writeWav(shipped + "sfx/4.wav");
    // After the reload, ids 0 to 3 keep their files; the new shipped 4.wav takes id 4, and the
    // shipped 2.wav, whose number the musician already holds, takes id 5.
    Sampler::reloadDirs(DataFolders::sampleFolders());
    const std::vector<std::string> after = {shipped + "sfx/0.wav", shipped + "sfx/1.wav",
                                            user + "sfx/2.wav",    user + "sfx/kick.wav",
                                            shipped + "sfx/4.wav", shipped + "sfx/2.wav"};
    EXPECT_EQ(bankPaths(), after);
}

}  // namespace
