// Ending the program while it is still loading: the real application in the
// frame loop of ofRunApp, told to stop by SIGTERM or by a window close that
// arrives before its set-up has finished.
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "../toolkit/sound/SoundTestSupport.h"
#include "Sampler.h"
#include "ofSoundMixer.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

// A quiet 16-bit mono WAV of a tenth of a second at 8 kHz.
void writeWav(const std::string& file) {
    soundtest::writeFile(file,
                         soundtest::wavBytes(8000, 1, soundtest::tone(8000, 1, 800, 200, 0.1)));
}

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The application, interrupted just as its loading begins.
class InterruptedApp : public testApp {
public:
    InterruptedApp(std::function<void()> stop, int& frames)
        : stop(std::move(stop)), frames(frames) {}
    void setup() override {
        stop();
        testApp::setup();
    }
    void update() override {
        ++frames;
        testApp::update();
    }

private:
    std::function<void()> stop;
    int& frames;
};

}  // namespace

class StopWhileLoadingTest : public TempDataTest {
protected:
    void SetUp() override {
        // An offscreen window: a shown one would send pointer events to the
        // windows of other tests on the same display.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        oldDriver = driver != nullptr ? driver : "";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        bool windowAvailable = ofTestCreateContext(64, 64);
        ofTestDestroyContext();
        if (!windowAvailable) GTEST_SKIP() << "no window can be opened here";
        TempDataTest::SetUp();
        clearBank();
        std::filesystem::create_directory(path("sfx"));
        for (int i = 0; i < 8; ++i) writeWav(path("sfx/" + std::to_string(i) + ".wav"));
        std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/scenefile/scene.dat",
                                   path("orbiloom.dat"));
    }
    void TearDown() override {
        if (oldDriver.empty()) {
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
        }
        clearBank();
        ofSoundResetForTesting();
    }
    std::string oldDriver;
    static void clearBank() {
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
    }
    static ino_t inode(const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

// The scene had not been read when the stop came, so saving at the end would
// replace the musician's scene with an empty one; the file must stay as it
// was, not even rewritten, and loading must end at once.
TEST_F(StopWhileLoadingTest, EndsAtOnceAndLeavesTheSceneFileAsItWas) {
    const struct {
        const char* name;
        std::function<void()> stop;
    } cases[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"window close", [] { ofTestQueueWindowClose(); }},
    };
    const std::string scene = path("orbiloom.dat");
    const std::string before = readAll(scene);
    const ino_t file = inode(scene);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearBank();
        ofAppGlutWindow window;
        ofSetupOpenGL(&window, 160, 120, OF_WINDOW);
        int frames = 0;
        EXPECT_EQ(ofRunApp(new InterruptedApp(c.stop, frames)), 0);
        EXPECT_EQ(frames, 0);
        EXPECT_TRUE(Sampler::samples.empty()) << "no sample is loaded after the stop";
        EXPECT_EQ(readAll(scene), before);
        EXPECT_EQ(inode(scene), file) << "the scene file was written again";
    }
}
