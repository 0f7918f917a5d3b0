// The toolkit's own transform stack: each call means what GL's matrix call of
// the same kind means, checked against GL drawing the same shapes itself.
#include <gtest/gtest.h>

#include <vector>

#include "ofGraphics.h"
#include "ofMath.h"
#include "ofTestSupport.h"

namespace {
constexpr int W = 200, H = 150;

struct Step {
    float tx, ty, degrees, sx, sy;
};

class Transform : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context here";
        ofBackground(255, 255, 255);
        ofSetColor(0, 0, 0);
        ofFill();
    }
    void TearDown() override { ofTestDestroyContext(); }
};
}  // namespace

TEST_F(Transform, MovesShapesAsGlMatrixCallsDo) {
    std::vector<Step> steps;
    ofSeedRandom(9);
    for (int i = 0; i < 12; ++i) {
        steps.push_back({ofRandom(20, W - 20), ofRandom(20, H - 20), ofRandom(0, 360),
                         ofRandom(0.3f, 2), ofRandom(0.3f, 2)});
    }
    // Nested: each shape under its own step and the one before it.
    ofTestBeginFrame();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        ofPushMatrix();
        ofTranslate(s.tx, s.ty);
        ofRotate(s.degrees);
        ofPushMatrix();
        ofScale(s.sx, s.sy);
        ofRect(-6, -4, 12, 8);
        ofPopMatrix();
        ofLine(0, 0, 15, 0);
        ofPopMatrix();
    }
    const std::vector<unsigned char> ours = ofTestReadPixels();

    ofTestBeginFrame();
    // The frame's clear is made before GL is used directly.
    ofGraphicsFlush();
    glColor4ub(0, 0, 0, 255);
    for (const Step& s : steps) {
        glPushMatrix();
        glTranslatef(s.tx, s.ty, 0);
        glRotatef(s.degrees, 0, 0, 1);
        glPushMatrix();
        glScalef(s.sx, s.sy, 1);
        glBegin(GL_QUADS);
        glVertex2f(-6, -4), glVertex2f(6, -4), glVertex2f(6, 4), glVertex2f(-6, 4);
        glEnd();
        glPopMatrix();
        glBegin(GL_LINES);
        glVertex2f(0, 0), glVertex2f(15, 0);
        glEnd();
        glPopMatrix();
    }
    const std::vector<unsigned char> gl = ofTestReadPixels();

    // The products are rounded in another order than GL's, so a pixel centre
    // lying on an edge may fall the other way; nothing more.
    int differing = 0, drawn = 0;
    for (std::size_t i = 0; i < gl.size(); i += 4) {
        differing += ours[i] != gl[i];
        drawn += gl[i] == 0;
    }
    EXPECT_GT(drawn, 400);
    EXPECT_LE(differing, 3);
}

TEST_F(Transform, PopWithoutPushLeavesTheTransform) {
    ofTestBeginFrame();
    ofTranslate(50, 40);
    ofPopMatrix();  // logged and ignored
    ofRect(0, 0, 10, 10);
    const std::vector<unsigned char> px = ofTestReadPixels();
    EXPECT_EQ(px[(std::size_t(45) * W + 55) * 4], 0);
    EXPECT_EQ(px[(std::size_t(5) * W + 5) * 4], 255);
}

TEST_F(Transform, EveryFrameStartsFromTheIdentity) {
    ofTestBeginFrame();
    ofPushMatrix();
    ofTranslate(100, 100);
    ofTestBeginFrame();
    ofRect(0, 0, 10, 10);
    const std::vector<unsigned char> px = ofTestReadPixels();
    EXPECT_EQ(px[(std::size_t(5) * W + 5) * 4], 0);
}
