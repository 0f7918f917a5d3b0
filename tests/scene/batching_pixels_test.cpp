// The scene drawn in batches against the same frame drawn shape by shape in
// painter's order, at each zoom level and in the fades between them, on grids
// of 500 and 5000 balls. Batches may differ only at isolated edge pixels (small
// clusters), at most 0.5 % of the frame; as drawn by default (runs in their
// order, hidden fragments rejected by the occluders of opaque pictures) they
// must not differ at all. A failure names the largest clusters of differing
// pixels and writes a picture of where they lie.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FontTools.h"
#include "ofTestSupport.h"
#include "scene_fixture.h"

namespace {

constexpr int W = 1280, H = 720;
// Differing pixels in one 8-connected cluster: a ring crossing a string or a
// picture's soft edge changes a few pixels where they cross.
constexpr std::size_t largestCluster = 12;
constexpr double largestShare = 0.005;

struct Cluster {
    std::size_t size = 0;
    int x0 = W, y0 = H, x1 = 0, y1 = 0;
};

// The 8-connected clusters of true cells in a W x H mask.
std::vector<Cluster> clustersOf(std::vector<char> mask) {
    std::vector<Cluster> out;
    std::vector<int> stack;
    for (int start = 0; start < W * H; ++start) {
        if (!mask[start]) continue;
        Cluster c;
        mask[start] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % W, y = i / W;
            ++c.size;
            c.x0 = std::min(c.x0, x), c.y0 = std::min(c.y0, y);
            c.x1 = std::max(c.x1, x), c.y1 = std::max(c.y1, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H || !mask[ny * W + nx]) continue;
                    mask[ny * W + nx] = 0;
                    stack.push_back(ny * W + nx);
                }
            }
        }
        out.push_back(c);
    }
    return out;
}

// The batched frame in grey with the differing pixels in red, as a PPM.
std::string writeDifference(const std::string& name, const std::vector<unsigned char>& frame,
                            const std::vector<char>& mask) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orbiloom-batching-" + name + ".ppm")).string();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << W << " " << H << "\n255\n";
    for (int i = 0; i < W * H; ++i) {
        const unsigned char grey = static_cast<unsigned char>(frame[4 * i] / 2 + 64);
        const unsigned char px[3] = {mask[i] ? (unsigned char)255 : grey,
                                     mask[i] ? (unsigned char)0 : grey,
                                     mask[i] ? (unsigned char)0 : grey};
        out.write(reinterpret_cast<const char*>(px), 3);
    }
    return path;
}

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

    std::vector<unsigned char> frame(bool batching) {
        ofGraphicsSetBatching(batching);
        ofTestBeginFrame();
        scene->draw();
        return ofTestReadPixels();
    }
};

TEST_F(BatchingPixelsTest, BatchedFramesDifferOnlyAtIsolatedEdgePixels) {
    const Grid grids[] = {
        {"500-balls", 10, 5, 10, 300, 400, 0.3f, 0, 1, 0},
        {"5000-balls", 20, 10, 25, 300, 340, 0.15f, 0, 1, 0},
        {"zoomed-in", 3, 2, 8, 700, 700, 0.9f, 1, 0, 0},
        {"zoomed-out", 20, 10, 10, 300, 340, 0.1f, 0, 0, 1},
        {"fading-in", 10, 5, 10, 300, 400, 0.5f, 0.5f, 0.5f, 0},
        {"fading-out", 10, 5, 10, 300, 400, 0.15f, 0, 0.4f, 0.6f},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        for (Sphere* s : scene->spheres) delete s;
        scene->spheres.clear();
        build(g);
        const std::vector<unsigned char> painted = frame(false);
        const std::vector<unsigned char> batched = frame(true);
        ASSERT_EQ(painted.size(), batched.size());

        std::vector<char> mask(std::size_t(W) * H, 0);
        std::size_t differing = 0, drawn = 0;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            for (int c = 0; c < 3; ++c) mask[i] |= painted[4 * i + c] != batched[4 * i + c];
            differing += mask[i];
            drawn += painted[4 * i] != painted[0] || painted[4 * i + 1] != painted[1];
        }
        // The frame shows the scene, not just its background.
        EXPECT_GT(drawn, mask.size() / 20);
        std::vector<Cluster> clusters = clustersOf(mask);
        std::sort(clusters.begin(), clusters.end(),
                  [](const Cluster& a, const Cluster& b) { return a.size > b.size; });
        const bool few = differing <= largestShare * W * H;
        const bool isolated = clusters.empty() || clusters[0].size <= largestCluster;
        std::string where;
        for (std::size_t i = 0; i < clusters.size() && i < 5; ++i) {
            const Cluster& c = clusters[i];
            where += " " + std::to_string(c.size) + " px in (" + std::to_string(c.x0) + "," +
                     std::to_string(c.y0) + ")-(" + std::to_string(c.x1) + "," +
                     std::to_string(c.y1) + ")";
        }
        const std::string picture = differing == 0 ? "" : writeDifference(g.name, batched, mask);
        EXPECT_TRUE(few) << differing << " of " << W * H
                         << " pixels differ; largest clusters:" << where << "; picture " << picture;
        EXPECT_TRUE(isolated) << "largest clusters:" << where << "; picture " << picture;
        // The occluders hide only what an opaque picture covers anyway.
        EXPECT_EQ(differing, 0u) << "largest clusters:" << where << "; picture " << picture;
        std::printf("%s: %zu pixels differ (%.3f %%), largest clusters:%s\n", g.name, differing,
                    100.0 * differing / (W * H), where.c_str());
    }
}
