// Changing a sphere's sample: a right click on it opens the selector at the
// pointer, the next release on a sector gives the sphere and its balls that
// sample as one edit; a right drag still pans.
#include <cmath>
#include <fstream>
#include <memory>

#include "DebugDisplay.h"
#include "FontTools.h"
#include "Sampler.h"
#include "Sphere.h"
#include "ofSoundMixer.h"
#include "ofTestSupport.h"
#include "shell_fixture.h"
#include "testApp.h"

namespace {

// A short mono 16-bit WAV, enough for the bank to take it.
void writeWav(const std::string& path) {
    const int frames = 800, rate = 8000;
    std::ofstream o(path, std::ios::binary);
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    o.write("RIFF", 4);
    put(36 + frames * 2, 4);
    o.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    o.write("data", 4);
    put(frames * 2, 4);
    for (int i = 0; i < frames; ++i) put(i % 16 < 8 ? 2000 : 0xF830, 2);
}

}  // namespace

class SampleChangeTest : public TempDataTest {
protected:
    void SetUp() override {
        TempDataTest::SetUp();
        data.folder("sfx");
        for (int i = 0; i < 4; ++i) writeWav(path("sfx/" + std::to_string(i) + ".wav"));
        app = std::make_unique<testApp>();
        app->setup();
        ASSERT_EQ(Sampler::samples.size(), 4u);
        app->scene.infoScreen.isOpen = false;
        SampleSelectorEventArgs args;
        args.sample = 3;
        args.position = ofVec2f(640, 360);
        app->scene.onSampleSelected(args);
        sphere = app->scene.spheres.back();
        // Left and down: right of the sphere stays free for the hover's name.
        for (ofVec2f p : {ofVec2f(-1000, 0), ofVec2f(0, 480)}) {
            sphere->addElement(sphere->center + p, 0.5f, 1234);
        }
    }
    void TearDown() override {
        app.reset();
        for (Sample* s : Sampler::samples) delete s;
        Sampler::samples.clear();
        TempDataTest::TearDown();
    }
    void click(int x, int y, int button) {
        app->mouseMoved(x, y);
        app->mousePressed(x, y, button);
        app->mouseReleased(x, y, button);
    }
    // The middle of sector k of four around (640, 360).
    static ofVec2f sectorPoint(int k) {
        const float a = static_cast<float>(M_PI) / 2 * (static_cast<float>(k) + 0.5f);
        return ofVec2f(640 + 90 * std::cos(a), 360 + 90 * std::sin(a));
    }
    void expectSample(int id) {
        EXPECT_EQ(sphere->sampleId, id);
        for (SphereElement* e : sphere->elements) {
            EXPECT_EQ(e->sampleId, id);
            EXPECT_EQ(e->started, 1234) << "the phase origin is kept";
            // The ball now sounds the new sample, and tags its impacts with it.
            e->update();
            bool heard = false;
            for (const ofSoundSourceInfo& v : ofSoundGetSources()) {
                heard = heard || (v.tag == id && v.path.find("/" + std::to_string(id) + ".wav") !=
                                                     std::string::npos);
            }
            EXPECT_TRUE(heard) << "sample " << id;
        }
    }
    std::unique_ptr<testApp> app;
    Sphere* sphere = nullptr;
};

TEST_F(SampleChangeTest, AClickOnASectorChangesTheSampleAsOneUndoableEdit) {
    click(640, 360, 2);
    ASSERT_TRUE(app->scene.sampleChangeOpen());
    EXPECT_EQ(app->scene.selector.center, ofVec2f(640, 360));
    const ofVec2f at = sectorPoint(1);
    click(static_cast<int>(at.x), static_cast<int>(at.y), 0);
    EXPECT_FALSE(app->scene.sampleChangeOpen());
    expectSample(1);
    ASSERT_EQ(app->scene.spheres.size(), 1u);
    EXPECT_EQ(app->scene.spheres[0], sphere) << "the same sphere, not a new one";

    ofAppStateSetKeyModifiers(OF_KEY_MOD_CONTROL);
    app->keyPressed('z');
    ofAppStateSetKeyModifiers(0);
    EXPECT_EQ(DebugDisplay::currentNotice(), "undo: sample changed");
    expectSample(3);
    EXPECT_EQ(sphere->elements.size(), 2u);
}

TEST_F(SampleChangeTest, OutsideTheRingADragOrEmptyCanvasChangeNothing) {
    // Released outside the ring: closed, unchanged, and no edit to undo.
    click(640, 360, 2);
    click(640 + 200, 360, 2);
    EXPECT_FALSE(app->scene.sampleChangeOpen());
    expectSample(3);
    EXPECT_EQ(app->scene.history.undoCount(), 1u) << "only the creation";

    // A right drag pans and opens nothing.
    const ofVec2f before = Orbiloom::tView.center;
    app->mouseMoved(640, 360);
    app->mousePressed(640, 360, 2);
    app->mouseDragged(660, 370, 2);
    app->mouseReleased(660, 370, 2);
    EXPECT_EQ(Orbiloom::tView.center, before + ofVec2f(20, 10));
    EXPECT_FALSE(app->scene.sampleChangeOpen());

    // Empty canvas, far from the sphere.
    click(40, 40, 2);
    EXPECT_FALSE(app->scene.sampleChangeOpen());

    // The help key closes it, and the click that sends the help away picks nothing.
    click(640, 360, 2);
    ASSERT_TRUE(app->scene.sampleChangeOpen());
    app->keyPressed(OF_KEY_F1);
    EXPECT_FALSE(app->scene.sampleChangeOpen());
    ASSERT_TRUE(app->scene.infoScreen.isOpen);
    const ofVec2f sector = sectorPoint(1);
    click(static_cast<int>(sector.x), static_cast<int>(sector.y), 0);
    EXPECT_FALSE(app->scene.infoScreen.isOpen);
    expectSample(3);

    // Esc backs out, changing nothing.
    click(640, 360, 2);
    ASSERT_TRUE(app->scene.sampleChangeOpen());
    app->keyPressed(OF_KEY_ESC);
    EXPECT_FALSE(app->scene.sampleChangeOpen());
    EXPECT_FALSE(app->scene.selector.isOpen);
    expectSample(3);
    EXPECT_EQ(app->scene.history.undoCount(), 1u);
}

// Resting on a sphere at the middle level for half a second shows its
// sample's name beside it, on a backdrop; moving off hides it.
TEST_F(SampleChangeTest, HoverShowsTheSampleNameAfterHalfASecond) {
    if (!ofTestCreateContext(1280, 720)) GTEST_SKIP() << "no GL context";
    FontTools::loadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64);
    ofAppStateSetWindowSize(1280, 720);
    ofTestSetElapsedTimeMillis(50000);
    InfoScreen& help = app->scene.infoScreen;
    help.alpha = help.targetAlpha = 0;
    Orbiloom::tView.scale = Orbiloom::tView.targetScale;
    Orbiloom::tView.translation = Orbiloom::tView.targetTranslation;
    app->scene.update();
    ASSERT_EQ(Orbiloom::getZoomLevel(), 1);
    // The middle level alone, whatever an earlier run of the program left.
    Orbiloom::level0Percent = Orbiloom::level2Percent = 0;
    Orbiloom::level1Percent = 1;
    // Beside the sphere where it is now.
    auto darkBeside = [&] {
        const ofVec2f c = Orbiloom::tView.worldToScreen(sphere->center);
        const float right = c.x + Orbiloom::sphereRadius * Orbiloom::tView.scale;
        ofTestBeginFrame();
        app->scene.draw();
        const std::vector<unsigned char> px = ofTestReadPixels();
        int n = 0;
        for (int y = int(c.y) - 12; y < int(c.y) + 12; ++y) {
            for (int x = int(right) + 14; x < int(right) + 40; ++x) {
                const unsigned char* p = &px[(std::size_t(y) * 1280 + x) * 4];
                n += p[0] < 90 && p[1] < 90 && p[2] < 90;
            }
        }
        return n;
    };
    const ofVec2f c = Orbiloom::tView.worldToScreen(sphere->center);
    auto moveTo = [&](int x, int y) {
        ofAppStateSetMouse(x, y);
        app->mouseMoved(x, y);
    };
    moveTo(static_cast<int>(c.x), static_cast<int>(c.y));
    ofTestAdvanceMillis(Orbiloom::hoverMillis - 1);
    EXPECT_EQ(darkBeside(), 0) << "too early";
    ofTestAdvanceMillis(1);
    EXPECT_GT(darkBeside(), 60) << "the name's backdrop beside the sphere";
    moveTo(20, 20);
    ofTestAdvanceMillis(Orbiloom::hoverMillis);
    EXPECT_EQ(darkBeside(), 0) << "off the sphere";

    // A pan that carries the sphere away from the resting pointer takes the
    // name away too.
    moveTo(static_cast<int>(c.x), static_cast<int>(c.y));
    ofTestAdvanceMillis(Orbiloom::hoverMillis);
    ASSERT_GT(darkBeside(), 60);
    app->scene.onPan(ofVec2f(0, 200));
    Orbiloom::tView.translation = Orbiloom::tView.targetTranslation;
    app->scene.update();
    EXPECT_EQ(darkBeside(), 0) << "the sphere left the pointer";
    ofTestUseRealClock();
    ofTestDestroyContext();
}
