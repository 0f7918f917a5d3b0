// Batched drawing must give the very pixels of drawing every shape at once,
// whatever the caller does to the matrix between shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ofGraphics.h"
#include "ofMath.h"
#include "ofStop.h"
#include "ofTestSupport.h"
#include "ofTexture.h"

namespace {
constexpr int W = 320, H = 240;

class Batching : public ::testing::Test {
public:
    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context here";
        ofSetCircleResolution(40);
        ofEnableAlphaBlending();
        ofBackground(230, 230, 230);
        const unsigned char texels[] = {255, 0, 0,   255, 0,   255, 0,   128,
                                        0,   0, 255, 60,  255, 255, 255, 0};
        texture.allocate(2, 2, GL_RGBA);
        texture.loadData(texels, 2, 2, GL_RGBA);
    }
    void TearDown() override {
        ofGraphicsSetBatching(true);
        texture.clear();
        ofTestDestroyContext();
    }

    std::vector<unsigned char> render(bool batching, void (Batching::*scene)()) {
        ofGraphicsSetBatching(batching);
        ofTestBeginFrame();
        (this->*scene)();
        return ofTestReadPixels();
    }

    void expectSamePixels(void (Batching::*scene)()) {
        std::vector<unsigned char> immediate = render(false, scene);
        std::vector<unsigned char> batched = render(true, scene);
        ASSERT_EQ(immediate.size(), batched.size());
        int differing = 0;
        for (std::size_t i = 0; i < immediate.size(); ++i) differing += immediate[i] != batched[i];
        EXPECT_EQ(differing, 0);
        // The scene drew something: not every pixel is the background.
        int drawn = 0;
        for (std::size_t i = 0; i < batched.size(); i += 4) drawn += batched[i] != 230;
        EXPECT_GT(drawn, 1000);
    }

    // More triangles than one GL draw takes (2000 circles of 38), overlapping.
    void manyCircles() {
        ofSeedRandom(5);
        ofFill();
        for (int i = 0; i < 2000; ++i) {
            ofSetColor(int(ofRandom(0, 200)), int(ofRandom(0, 200)), 90, 200);
            ofCircle(ofRandom(0, W), ofRandom(0, H), ofRandom(3, 12));
        }
    }

    // Runs of one kind of shape, alpha 0 among them, under matrices that the
    // caller changes between shapes, as the scene's element drawing does.
    void mixedShapes() {
        ofSeedRandom(3);
        for (int i = 0; i < 60; ++i) {
            ofSetColor(int(ofRandom(0, 255)), int(ofRandom(0, 255)), 40,
                       i % 7 == 0 ? 0 : int(ofRandom(20, 255)));
            float x = ofRandom(0, W), y = ofRandom(0, H);
            switch (i % 6) {
                case 0:
                    ofLine(x, y, 0, ofRandom(0, W), ofRandom(0, H), 0);
                    ofLine(x, y, ofRandom(0, W), ofRandom(0, H));
                    break;
                case 1:
                    ofNoFill();
                    ofCircle(x, y, 0, ofRandom(3, 60));
                    ofRect(x, y, ofRandom(5, 80), ofRandom(5, 80));
                    break;
                case 2:
                    ofFill();
                    ofCircle(x, y, ofRandom(3, 40));
                    break;
                case 3:
                    ofPushMatrix();
                    ofTranslate(x, y, 0);
                    ofRotate(ofRandom(0, 360), 0, 0, 1);
                    ofFill();
                    ofRect(0, -3, ofRandom(10, 120), 6);
                    ofPopMatrix();
                    break;
                case 4:
                    texture.draw(x, y, ofRandom(4, 90), ofRandom(4, 90));
                    texture.drawSubsection(y, x * 0.5f, 30, 20, 0, 0, 1, 2);
                    break;
                default:
                    ofNoFill();
                    ofBeginShape();
                    ofVertex(x, y);
                    ofVertex(x + 40, y + 10);
                    ofVertex(x + 10, y + 50);
                    ofEndShape(i % 2 == 0);
                    ofFill();
                    ofBeginShape();
                    ofVertex(x, y);
                    ofVertex(x - 30, y + 5);
                    ofVertex(x - 20, y - 40);
                    ofVertex(x + 5, y - 30);
                    ofEndShape(true);
                    break;
            }
        }
    }

    // Many shapes under one scaled matrix that is left before the flush, then
    // a blend mode change and smoothed lines.
    void pendingAcrossMatrixAndModes() {
        ofPushMatrix();
        ofTranslate(W * 0.5f, H * 0.5f, 0);
        ofScale(0.37f, 0.37f, 1);
        ofNoFill();
        for (int i = 0; i < 30; ++i) {
            ofSetColor(0, 0, 0, 8 * i);
            ofCircle(0, 0, 0, 20.0f + 9 * i);
            ofLine(-300, float(i * 10 - 150), 0, 300, float(150 - i * 10), 0);
        }
        ofPopMatrix();
        ofFill();
        ofSetColor(90, 90, 90);
        ofEnableBlendMode(OF_BLENDMODE_SCREEN);
        texture.draw(0, 0, W, H);
        ofEnableAlphaBlending();
        ofEnableSmoothing();
        ofSetColor(200, 0, 0, 150);
        for (int i = 0; i < 20; ++i) ofLine(0, float(i * 12), float(W), float(H - i * 12));
        ofDisableSmoothing();
    }

    ofTexture texture;
};

}  // namespace

TEST_F(Batching, MixedShapesLookTheSame) {
    expectSamePixels(&Batching::mixedShapes);
}

TEST_F(Batching, PendingShapesKeepTheirMatrixAndModes) {
    expectSamePixels(&Batching::pendingAcrossMatrixAndModes);
}

TEST_F(Batching, TextureChangedAfterDrawingShowsTheOldPixelsFirst) {
    const unsigned char red[] = {255, 0, 0, 255}, blue[] = {0, 0, 255, 255};
    ofTexture t;
    t.loadData(red, 1, 1, GL_RGBA);
    ofTestBeginFrame();
    ofSetColor(255, 255, 255);
    t.draw(0, 0, 10, 10);
    t.loadData(blue, 1, 1, GL_RGBA);
    t.draw(10, 0, 10, 10);
    std::vector<unsigned char> px = ofTestReadPixels();
    auto at = [&](int x, int y) { return &px[(std::size_t(y) * W + x) * 4]; };
    EXPECT_EQ(at(5, 5)[0], 255);
    EXPECT_EQ(at(5, 5)[2], 0);
    EXPECT_EQ(at(15, 5)[0], 0);
    EXPECT_EQ(at(15, 5)[2], 255);
}

namespace {
// A 64 x 64 disc of radius 28 texels with an edge softened over 6 texels,
// opaque inside; with a window, opaque only between radius 12 and 28, and
// partly transparent within.
void makeDisc(ofTexture& t, bool window) {
    std::vector<unsigned char> texels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            float a = std::min(1.0f, std::max(0.0f, (28 - d) / 6));
            if (window && d < 12) a = 0.4f;
            unsigned char* p = &texels[(std::size_t(y) * 64 + x) * 4];
            p[0] = 40, p[1] = 90, p[2] = 200, p[3] = static_cast<unsigned char>(255 * a);
        }
    }
    t.loadData(texels.data(), 64, 64, GL_RGBA);
}
}  // namespace

// Opaque pictures hide what lies below them through a depth-only pre-pass;
// what shows through a picture's window or soft edge, at any of its levels,
// must still be drawn.
TEST_F(Batching, OpaquePicturesHideOnlyWhatTheyCover) {
    ofTexture disc, ring;
    makeDisc(disc, false);
    makeDisc(ring, true);
    const float sizes[] = {9, 23, 40, 64, 101, 180};
    auto scene = [&]() {
        for (int i = 0; i < 6; ++i) {
            const float s = sizes[i], x = 10 + 50.0f * i, y = i % 2 ? 20.0f : 60.0f;
            ofSetColor(200, 30, 30);
            ofFill();
            ofRect(x, y + s * 0.3f, s, s * 0.4f);
            ofSetColor(0, 0, 0, 200);
            ofLine(x - 5, y + s * 0.5f, x + s + 5, y + s * 0.5f + 3);
            ofSetColor(255, 255, 255);
            (i % 2 ? ring : disc).draw(x, y, s, s);
            ofSetColor(0, 120, 0, 128);
            ofLine(x, y, x + s, y + s);
        }
    };
    ofTestBeginFrame();
    scene();
    const std::vector<unsigned char> painted = ofTestReadPixels();
    ofGraphicsSetBatching(true);
    ofTestBeginFrame();
    const unsigned long long before = ofGraphicsDrawCalls();
    scene();
    const std::vector<unsigned char> batched = ofTestReadPixels();
    const unsigned long long calls = ofGraphicsDrawCalls() - before;
    int differing = 0;
    for (std::size_t i = 0; i < painted.size(); ++i) differing += painted[i] != batched[i];
    EXPECT_EQ(differing, 0);
    // One draw per switch between lines and triangles (24 runs), and one for
    // the occluders of the larger discs.
    EXPECT_EQ(calls, 25u);

    // Drawn translucent, a picture hides nothing: no occluder pass.
    ofTestBeginFrame();
    const unsigned long long translucent = ofGraphicsDrawCalls();
    ofSetColor(255, 255, 255, 254);
    disc.draw(0, 0, 200, 200);
    ofTestReadPixels();
    EXPECT_EQ(ofGraphicsDrawCalls() - translucent, 1u);
}

// Many shapes are drawn in chunks, with the pixels of one draw; once
// the program is asked to end, the rest of a frame is left undrawn, so that
// a frame that would take seconds does not hold up the save.
TEST_F(Batching, AStopLeavesTheRestOfAFrameUndrawn) {
    expectSamePixels(&Batching::manyCircles);
    auto frame = [this] { return render(true, &Batching::manyCircles); };
    const std::vector<unsigned char> whole = frame();
    int drawn = 0;
    for (std::size_t i = 0; i < whole.size(); i += 4) drawn += whole[i] != 230;
    EXPECT_GT(drawn, 10000);
    ofRequestStop();
    const std::vector<unsigned char> stopped = frame();
    ofClearStopRequest();
    int left = 0;
    for (std::size_t i = 0; i < stopped.size(); i += 4) left += stopped[i] != 230;
    EXPECT_EQ(left, 0);
}
