// The frame loop of ofRunApp driven through a real (offscreen or Xvfb) window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofAppState.h"
#include "ofTestSupport.h"
#include "ofxManyMouse.h"

namespace {
bool windowAvailable() {
    // The same probe as the graphics tests; ofSetupOpenGL itself exits on failure.
    bool ok = ofTestCreateContext(64, 64);
    ofTestDestroyContext();
    return ok;
}

struct Counters {
    int setups = 0, updates = 0, draws = 0, exits = 0, destroyed = 0;
};

class CountingApp : public ofBaseApp {
public:
    explicit CountingApp(Counters& c) : counters(c) {}
    ~CountingApp() override { ++counters.destroyed; }
    void setup() override { ++counters.setups; }
    void update() override { ++counters.updates; }
    void draw() override { ++counters.draws; }
    void exit() override { ++counters.exits; }

protected:
    Counters& counters;
};

class SignalApp : public CountingApp {
public:
    using CountingApp::CountingApp;
    void update() override {
        CountingApp::update();
        if (counters.updates == 3) std::raise(SIGTERM);
    }
};

// Records every callback as text into a list that outlives it. A real display
// sends its own events (the pointer entering the new window) in the first
// frames, so the scripted input starts from a clean record in frame 3.
class InputApp : public ofBaseApp, public ofxManyMouse {
public:
    explicit InputApp(std::vector<std::string>& out) : seen(out) {}
    std::vector<std::string>& seen;
    int frame = 0;
    void update() override {
        ++frame;
        if (frame == 3) {
            seen.clear();
            queueInput();
        }
        if (frame == 5) ofExit();
    }
    void keyPressed(int key) override {
        std::string s = "key " + std::to_string(key);
        if (ofGetKeyModifiers() != 0) s += " mods " + std::to_string(ofGetKeyModifiers());
        if (ofKeyIsRepeat()) s += " repeat";
        seen.push_back(s);
    }
    void textInput(const std::string& utf8) override { seen.push_back("text " + utf8); }
    void mouseMoved(int x, int y) override { add("moved", x, y); }
    void mousePressed(int x, int y, int b) override { add("pressed", x, y, b); }
    void mouseDragged(int x, int y, int b) override { add("dragged", x, y, b); }
    void mouseReleased(int x, int y, int b) override { add("released", x, y, b); }
    void windowResized(int w, int h) override { add("resized", w, h); }
    void dragEvent(ofDragInfo info) override {
        std::string s = "drop at " + std::to_string(int(info.position.x)) + " " +
                        std::to_string(int(info.position.y)) + ":";
        for (const std::string& f : info.files) s += " " + f;
        seen.push_back(s);
    }
    void mouseScroll(int device, int wheel, float amount) override {
        seen.push_back("scroll " + std::to_string(device) + " " + std::to_string(wheel) + " " +
                       std::to_string(amount));
    }

private:
    void add(const std::string& what, int a, int b, int c = -99, int d = -99) {
        std::string s = what + " " + std::to_string(a) + " " + std::to_string(b);
        if (c != -99) s += " " + std::to_string(c);
        if (d != -99) s += " " + std::to_string(d);
        seen.push_back(s);
    }
    void queueInput() {
        ofTestQueueMouseMotion(5, 5);
        ofTestQueueMouseButton(10, 20, 2, true);
        ofTestQueueMouseMotion(15, 25);
        ofTestQueueMouseButton(15, 25, 0, true);
        ofTestQueueMouseMotion(16, 26);
        ofTestQueueMouseButton(16, 26, 0, false);
        ofTestQueueMouseMotion(17, 27);
        ofTestQueueMouseButton(17, 27, 2, false);
        ofTestQueueMouseMotion(30, 31);
        ofTestQueueKey(OF_KEY_LEFT_SHIFT, true);
        ofTestQueueKey(OF_KEY_F1, true);
        ofTestQueueKey('a', true);
        ofTestQueueKey('a', true, 0, true);
        ofTestQueueKey('a', false);
        ofTestQueueKey('z', true, OF_KEY_MOD_CONTROL | OF_KEY_MOD_SHIFT);
        ofTestQueueKey('y', true, OF_KEY_MOD_CONTROL);
        ofTestQueueKey('y', false);
        ofTestQueueText("\u00e9 groove");
        ofTestQueueWheel(0, 2);
        ofTestQueueWheel(-1, 0);
        ofTestQueueWheel(0.f, -0.5f);
        ofTestQueueWindowResize(300, 200);
        ofTestQueueDrop({"/tmp/b.flac", "/tmp/a b.wav"});
        ofTestQueueDrop({"/tmp/c.ogg"});
    }
};

class AppLoop : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == '\0') && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
        if (!windowAvailable()) GTEST_SKIP() << "no window can be opened here";
        ofAppGlutWindow window;
        ofSetupOpenGL(&window, 160, 120, OF_WINDOW);
    }
};
}  // namespace

TEST_F(AppLoop, SigtermEndsTheLoopAndTheAppIsDestroyed) {
    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    Counters c;
    EXPECT_EQ(ofRunApp(new SignalApp(c)), 0);
    EXPECT_EQ(c.setups, 1);
    EXPECT_EQ(c.updates, 3);
    EXPECT_EQ(c.draws, 3);
    EXPECT_EQ(c.exits, 1);
    EXPECT_EQ(c.destroyed, 1);
    // The loop's own handler is gone again.
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(AppLoop, FramesArePacedToTheTargetRate) {
    struct StopAfter : CountingApp {
        using CountingApp::CountingApp;
        float* firstRate = nullptr;
        void update() override {
            CountingApp::update();
            if (counters.updates == 1) *firstRate = ofGetFrameRate();
            if (counters.updates == 30) ofExit();
        }
    };
    ofSetFrameRate(120);
    Counters c;
    float firstRate = -1;
    StopAfter* app = new StopAfter(c);
    app->firstRate = &firstRate;
    ofRunApp(app);
    ofSetFrameRate(60);
    EXPECT_EQ(c.updates, 30);
    // Frame-rate-scaled steps in the first update must not divide by zero.
    EXPECT_FLOAT_EQ(firstRate, 120.f);
    // An unpaced offscreen loop measures thousands of frames a second; a slow
    // machine may measure less than the target but never much more.
    EXPECT_GT(ofGetFrameRate(), 0.f);
    EXPECT_LT(ofGetFrameRate(), 150.f);
}

TEST_F(AppLoop, InputReachesTheAppWithToolkitButtonsAndKeys) {
    std::vector<std::string> result;
    EXPECT_EQ(ofRunApp(new InputApp(result)), 0);

    std::vector<std::string> expected = {
        "moved 5 5",
        "pressed 10 20 2",
        "dragged 15 25 2",
        "pressed 15 25 0",
        "dragged 16 26 0",  // the last button pressed drags
        "released 16 26 0",
        "dragged 17 27 2",  // the right button is still held
        "released 17 27 2",
        "moved 30 31",
        "key " + std::to_string(OF_KEY_LEFT_SHIFT),
        "key " + std::to_string(OF_KEY_F1),
        "key 97",
        "key 97 repeat",
        "key 122 mods " + std::to_string(OF_KEY_MOD_CONTROL | OF_KEY_MOD_SHIFT),
        "key 121 mods " + std::to_string(OF_KEY_MOD_CONTROL),
        "text \u00e9 groove",
        "resized 300 200",
        // One event per drop, files in the desktop's order, at the pointer.
        "drop at 30 31: /tmp/b.flac /tmp/a b.wav",
        "drop at 30 31: /tmp/c.ogg",
        "scroll 0 0 2.000000",
        "scroll 0 1 -1.000000",
        "scroll 0 0 -0.500000",
    };
    EXPECT_EQ(result, expected);
    EXPECT_EQ(ofGetMouseX(), 30);
    EXPECT_EQ(ofGetMouseY(), 31);
    EXPECT_EQ(ofGetWidth(), 300);
    EXPECT_EQ(ofGetHeight(), 200);
    // The release of the last key left no modifier held.
    EXPECT_EQ(ofGetKeyModifiers(), 0);
}
