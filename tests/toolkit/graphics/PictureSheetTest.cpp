// Pictures and plain shapes are drawn from the shared picture sheet; each must
// give the very pixels that GL gives for the same drawing done directly, with
// a texture of its own and no texture at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ofGraphics.h"
#include "ofMath.h"
#include "ofMipmap.h"
#include "ofTestSupport.h"
#include "ofTexture.h"

namespace {
constexpr int W = 240, H = 180;

// RGBA texels with colour and alpha varying everywhere, transparent corners.
std::vector<unsigned char> picture(int w, int h) {
    std::vector<unsigned char> t(std::size_t(w) * h * 4);
    ofSeedRandom(11);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &t[(std::size_t(y) * w + x) * 4];
            float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            p[0] = (unsigned char)ofRandom(0, 255);
            p[1] = (unsigned char)(x * 255 / w);
            p[2] = (unsigned char)(y * 255 / h);
            p[3] = dx * dx + dy * dy < 0.16f ? (unsigned char)ofRandom(60, 255) : 0;
        }
    }
    return t;
}

// The same texels as a GL texture of its own, every level made as the toolkit
// makes them, sampled between levels or from the nearest as the shortcuts say.
GLuint ownTexture(const std::vector<unsigned char>& texels, int w, int h) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    (ofGraphicsShortcuts() & OF_SHORTCUT_NEAREST_LEVEL) ? GL_LINEAR_MIPMAP_NEAREST
                                                                        : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ofMipmapLevel level{w, h, texels};
    for (int i = 0;; ++i) {
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, level.width, level.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, level.texels.data());
        if (level.width == 1 && level.height == 1) break;
        level = ofMipmapHalve(level.texels.data(), level.width, level.height, 4);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

struct Placement {
    bool wide;             // the 16 x 4 picture, else the 32 x 32 one
    float x, y, w, h;      // where, window px
    float sx, sy, sw, sh;  // source rectangle, texels
    int r, g, b, a;        // tint
};

class PictureSheet : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ofTestCreateContext(W, H)) GTEST_SKIP() << "no GL context here";
        ofBackground(90, 140, 200);
        ofEnableAlphaBlending();
    }
    void TearDown() override { ofTestDestroyContext(); }

    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }
};
}  // namespace

TEST_F(PictureSheet, PicturesLookAsFromTexturesOfTheirOwn) {
    // A larger member first, so that the pictures below lie in the corner of
    // their layers rather than filling them.
    ofTexture big, square, wide;
    std::vector<unsigned char> bigTexels = picture(128, 128);
    big.loadData(bigTexels.data(), 128, 128, GL_RGBA);
    const std::vector<unsigned char> squareTexels = picture(32, 32), wideTexels = picture(16, 4);
    square.loadData(squareTexels.data(), 32, 32, GL_RGBA);
    wide.loadData(wideTexels.data(), 16, 4, GL_RGBA);
    const Placement placements[] = {
        {false, 5, 5, 100, 100, 0, 0, 32, 32, 255, 255, 255, 255},   // magnified
        {false, 120, 10, 11, 11, 0, 0, 32, 32, 255, 200, 100, 230},  // a third of its size
        {false, 150, 40, 3.5f, 3.5f, 0, 0, 32, 32, 255, 255, 255, 255},
        {false, 20, 120, 70, 13, 4, 2, 20, 25, 120, 255, 255, 180},  // a part, stretched
        {true, 110, 100, 120, 30, 0, 0, 16, 4, 255, 255, 255, 255},
        {true, 100, 140, 5, 2, 0, 0, 16, 4, 255, 255, 255, 200},
    };

    for (unsigned shortcuts : {0u, unsigned(OF_SHORTCUTS_ALL)}) {
        SCOPED_TRACE("shortcuts " + std::to_string(shortcuts));
        ofGraphicsSetShortcuts(shortcuts);
        ofTestBeginFrame();
        ofSetColor(255, 255, 255);
        big.draw(-200, -200, 10, 10);  // off screen: it only joins the sheet
        for (const Placement& p : placements) {
            ofSetColor(p.r, p.g, p.b, p.a);
            (p.wide ? wide : square).drawSubsection(p.x, p.y, p.w, p.h, p.sx, p.sy, p.sw, p.sh);
        }
        const std::vector<unsigned char> fromSheet = ofTestReadPixels();

        ofTestBeginFrame();
        // The frame's clear is made before GL is used directly.
        ofGraphicsFlush();
        GLuint ids[2] = {ownTexture(squareTexels, 32, 32), ownTexture(wideTexels, 16, 4)};
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (const Placement& p : placements) {
            const float tw = p.wide ? 16 : 32, th = p.wide ? 4 : 32;
            glBindTexture(GL_TEXTURE_2D, ids[p.wide ? 1 : 0]);
            glColor4ub(GLubyte(p.r), GLubyte(p.g), GLubyte(p.b), GLubyte(p.a));
            const float u0 = p.sx / tw, v0 = p.sy / th, u1 = (p.sx + p.sw) / tw,
                        v1 = (p.sy + p.sh) / th;
            glBegin(GL_QUADS);
            glTexCoord2f(u0, v0), glVertex2f(p.x, p.y);
            glTexCoord2f(u1, v0), glVertex2f(p.x + p.w, p.y);
            glTexCoord2f(u1, v1), glVertex2f(p.x + p.w, p.y + p.h);
            glTexCoord2f(u0, v1), glVertex2f(p.x, p.y + p.h);
            glEnd();
        }
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(2, ids);
        const std::vector<unsigned char> direct = ofTestReadPixels();

        EXPECT_EQ(differing(fromSheet, direct), 0);
        int drawn = 0;
        for (std::size_t i = 0; i < direct.size(); i += 4) drawn += direct[i + 2] != 200;
        EXPECT_GT(drawn, 5000);
    }
    ofGraphicsSetShortcuts(0);
}

TEST_F(PictureSheet, PlainShapesLookAsWithoutTexture) {
    auto scene = [](bool direct) {
        ofSeedRandom(5);
        for (int i = 0; i < 40; ++i) {
            ofSetColor(int(ofRandom(0, 255)), int(ofRandom(0, 255)), int(ofRandom(0, 255)),
                       int(ofRandom(1, 255)));
            const float x = ofRandom(0, W), y = ofRandom(0, H), r = ofRandom(2, 50);
            if (!direct) {
                ofFill();
                ofRect(x, y, r, r * 0.6f);
                ofLine(x, y, ofRandom(0, W), ofRandom(0, H));
                continue;
            }
            const ofColor c = ofGetColor();
            glColor4ub(GLubyte(c.r), GLubyte(c.g), GLubyte(c.b), GLubyte(c.a));
            glBegin(GL_QUADS);
            glVertex2f(x, y), glVertex2f(x + r, y), glVertex2f(x + r, y + r * 0.6f);
            glVertex2f(x, y + r * 0.6f);
            glEnd();
            glBegin(GL_LINES);
            glVertex2f(x, y), glVertex2f(ofRandom(0, W), ofRandom(0, H));
            glEnd();
        }
    };
    ofTestBeginFrame();
    scene(false);
    const std::vector<unsigned char> fromSheet = ofTestReadPixels();
    ofTestBeginFrame();
    // The frame's clear is made before GL is used directly.
    ofGraphicsFlush();
    scene(true);
    const std::vector<unsigned char> direct = ofTestReadPixels();
    EXPECT_EQ(differing(fromSheet, direct), 0);
}

TEST_F(PictureSheet, CutPicturesLookAsWholeQuads) {
    // A disc picture with a soft rim: drawn whole, only the pixels its
    // polygon covers may change, at any size the scene shows it.
    const int side = 256;
    std::vector<unsigned char> disc(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &disc[(std::size_t(y) * side + x) * 4];
            const float d = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f);
            const float cover = std::min(1.0f, std::max(0.0f, (side / 2.46f - d) / 1.6f + 0.5f));
            p[0] = (unsigned char)(x), p[1] = (unsigned char)(y), p[2] = 90;
            p[3] = (unsigned char)(cover * 255);
        }
    }
    ofTexture t;
    t.loadData(disc.data(), side, side, GL_RGBA);
    auto scene = [&](bool whole) {
        ofTestBeginFrame();
        ofPushMatrix();
        ofTranslate(3.3f, 1.7f);
        ofScale(0.37f, 0.37f);
        float x = 0;
        for (float size : {600.0f, 420.0f, 300.0f, 190.0f, 130.0f, 90.0f, 60.0f, 33.0f}) {
            ofSetColor(255, 255, 255, size > 100 ? 255 : 170);
            if (whole) {
                t.drawSubsection(x, 7.5f + size * 0.1f, size, size, 0, 0, side, side);
            } else {
                t.draw(x, 7.5f + size * 0.1f, size, size);
            }
            x += size * 0.8f;
        }
        ofPopMatrix();
        return ofTestReadPixels();
    };
    EXPECT_EQ(differing(scene(false), scene(true)), 0);
}
