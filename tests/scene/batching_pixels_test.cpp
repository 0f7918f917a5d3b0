// The scene as drawn (in batches, with the toolkit's shortcuts that are on)
// against the same frame drawn shape by shape in painter's order without them, at each
// zoom level and in the fades between them, on grids of 500 and 5000 balls,
// the clock frozen between the two. They must look the same to a person
// (SeenDifference.h); a failure writes a picture of where they differ.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FontTools.h"
#include "SeenDifference.h"
#include "ofTestSupport.h"
#include "scene_fixture.h"

namespace {

constexpr int W = 1280, H = 720;

struct Grid {
    const char* name;
    int nx, ny, per;
    float dx, dy, scale;
    float w0, w1, w2;  // the zoom levels' weights
};

}  // namespace

class BatchingPixelsTest : public SceneTest {
protected:
    void SetUp() override {
        for (const char* f : {"sphereOut.png", "sphereIn.png", "info_p.png", "verdana.ttf"}) {
            std::filesystem::copy_file(std::string(REPO_DATA_DIR) + "/" + f, data.path(f));
        }
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context";
        ofAppStateSetWindowSize(W, H);
        FontTools::loadFont("verdana.ttf", 64);
        SceneTest::SetUp();
        // The help picture was dismissed long ago: it neither shows nor fades.
        InfoScreen& help = scene->infoScreen;
        help.isOpen = false;
        help.y = help.targetY = help.closedY;
        help.alpha = help.targetAlpha = 0;
        help.closeTime = 1;
    }
    void TearDown() override {
        ofGraphicsSetBatching(true);
        scene.reset();
        ofTestDestroyContext();
    }

    // Spheres at world (i dx - 300, j dy - 200) with their balls two steps
    // out, spread round the rim and caught at different points of their bounce.
    void build(const Grid& g) {
        ofSeedRandom(11);
        for (int j = 0; j < g.ny; ++j) {
            for (int i = 0; i < g.nx; ++i) {
                const ofVec2f c(i * g.dx - 300, j * g.dy - 200);
                Sphere* s = new Sphere(Orbiloom::context, c, (j * g.nx + i) % 8);
                for (int k = 0; k < g.per; ++k) {
                    const float a = 6.2831853f * k / g.per;
                    const float reach = Orbiloom::sphereRadius + 80;
                    s->addElement(c + ofVec2f(std::cos(a), std::sin(a)) * reach,
                                  (k + 1) / (g.per + 1.0f), static_cast<int>(ofRandom(0, 3000)));
                }
                s->updateBounds();
                scene->spheres.push_back(s);
            }
        }
        TangibleView& v = Orbiloom::tView;
        v.translation.set(448, 252);
        v.scale = v.targetScale = g.scale;
        v.targetTranslation = v.translation;
        ofTestAdvanceMillis(700);
        scene->update();
        Orbiloom::level0Percent = g.w0;
        Orbiloom::level1Percent = g.w1;
        Orbiloom::level2Percent = g.w2;
    }

    std::vector<unsigned char> frame(bool batching, unsigned shortcuts, bool linesLast = false) {
        ofGraphicsSetBatching(batching);
        ofGraphicsSetShortcuts(shortcuts);
        ofGraphicsSetLinesLast(linesLast);
        ofTestBeginFrame();
        scene->draw();
        std::vector<unsigned char> out = ofTestReadPixels();
        ofGraphicsSetShortcuts(0);
        ofGraphicsSetLinesLast(false);
        return out;
    }
};

const Grid grids[] = {
    {"500-balls", 10, 5, 10, 300, 400, 0.3f, 0, 1, 0},
    {"5000-balls", 20, 10, 25, 300, 340, 0.15f, 0, 1, 0},
    {"zoomed-in", 3, 2, 8, 700, 700, 0.9f, 1, 0, 0},
    {"zoomed-out", 20, 10, 10, 300, 340, 0.1f, 0, 0, 1},
    {"fading-in", 10, 5, 10, 300, 400, 0.5f, 0.5f, 0.5f, 0},
    {"fading-out", 10, 5, 10, 300, 400, 0.15f, 0, 0.4f, 0.6f},
};

// The frame as drawn, and beside it each way of drawing faster that is off:
// reading only the nearest smaller level of a picture moves a soft edge by a
// pixel at sizes half way between two levels; lines drawn last leave pieces of
// rings and strings out under the soft edges of the balls.
struct Variant {
    const char* name;
    unsigned shortcuts;
    bool linesLast;
    bool drawnSo;  // by default
};
const Variant variants[] = {
    {"as-drawn", 0, false, true},
    {"nearest-level", OF_SHORTCUT_NEAREST_LEVEL, false, false},
    {"lines-last", 0, true, false},
};

TEST_F(BatchingPixelsTest, DrawnFramesLookLikePaintersOrderWithoutShortcuts) {
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        for (Sphere* s : scene->spheres) delete s;
        scene->spheres.clear();
        build(g);
        const std::vector<unsigned char> painted = frame(false, 0);
        ASSERT_EQ(painted.size(), std::size_t(W) * H * 4);
        std::size_t drawn = 0;
        for (std::size_t i = 0; i < painted.size(); i += 4) {
            drawn += painted[i] != painted[0] || painted[i + 1] != painted[1];
        }
        // The frame shows the scene, not just its background.
        EXPECT_GT(drawn, std::size_t(W) * H / 20);
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            const std::vector<unsigned char> batched = frame(true, v.shortcuts, v.linesLast);
            const SeenDifference d = seenDifference(painted, batched, W, H);
            const std::string picture =
                d.seen() ? " picture " + writeSeenDifference(std::string(g.name) + "-" + v.name,
                                                             batched, W, H, d)
                         : "";
            if (v.drawnSo) {
                EXPECT_FALSE(d.seen()) << d.summary() << picture;
            }
            std::printf("%s, %s: %s\n", g.name, v.name, d.summary().c_str());
        }
    }
}
