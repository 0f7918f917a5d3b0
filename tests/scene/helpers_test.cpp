#include <cmath>

#include "scene_fixture.h"

TEST_F(SceneTest, PointIsOutsideOnlyPastTheInnerEdgeOfTheBand) {
    const struct {
        ofVec2f window;
        bool outside;
    } cases[] = {{{30, 360}, false},     {{29.9f, 360}, true}, {{1250, 360}, false},
                 {{1250.1f, 360}, true}, {{640, 30}, false},   {{640, 690}, false},
                 {{640, 690.5f}, true},  {{640, 29}, true},    {{-5000, 360}, true},
                 {{640, 360}, false}};
    // Scale 2, translation (10, 20): a world point w is drawn at 10 + 2w, 20 + 2w.
    SceneTest::showView(2, 10, 20);
    Orbiloom::tView.targetScale = 0.1f;  // the targets must not matter
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << ", " << c.window.y);
        const ofVec2f world((c.window.x - 10) / 2, (c.window.y - 20) / 2);
        EXPECT_EQ(Orbiloom::isPointOutside(world), c.outside);
    }
}

TEST_F(SceneTest, SphereIsOutsideOnlyWhenItsSquareLiesWhollyBeyondAnEdge) {
    SceneTest::showView(0.5f, 100, 0);
    Sphere sphere(Orbiloom::context, ofVec2f(0, 0), 0);
    // Window x = 100 + 0.5 * world x, window y = 0.5 * world y.
    const struct {
        ofVec2f min, max;
        bool outside;
    } cases[] = {
        {{2360, 0}, {2400, 200}, false},  // left side exactly on the right edge
        {{2361, 0}, {2400, 200}, true},   // just beyond it
        {{0, 1440}, {100, 1600}, false},  // top exactly on the bottom edge
        {{0, 1441}, {100, 1600}, true},
        {{-400, 0}, {-200, 100}, false},  // right side exactly on the left edge
        {{-400, 0}, {-201, 100}, true},
        {{0, -300}, {100, 0}, false},  // bottom exactly on the top edge
        {{0, -300}, {100, -1}, true},
        {{-5000, -5000}, {5000, 5000}, false},  // larger than the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min.x << "," << c.min.y);
        sphere.boundsMin = c.min;
        sphere.boundsMax = c.max;
        EXPECT_EQ(Orbiloom::isSphereOutside(&sphere), c.outside);
    }
}

TEST(ClosestPoint, InnerPointsAreRoundedByTruncationTowardZero) {
    const struct {
        ofVec2f a, b, p, expected;
    } cases[] = {
        {{0, 0}, {10, 0}, {4.6f, 7}, {5, 0}},
        {{0, 0}, {10, 0}, {-3, 1}, {0, 0}},   // before a
        {{0, 0}, {10, 0}, {12, 1}, {10, 0}},  // beyond b
        {{0, 0}, {10, 0}, {10, 5}, {10, 0}},  // u exactly 1 goes through the rounding
        {{1.3f, 2.7f}, {9, 2.7f}, {1.3f, 9}, {1.3f, 2.7f}},  // u exactly 0 returns a unrounded
        // -4.2 + 0.5 = -3.7, truncated toward zero: -3, not the nearest -4.
        {{-10, 0}, {0, 0}, {-4.2f, 3}, {-3, 0}},
        {{0, -10}, {0, 10}, {2, -6.8f}, {0, -6}},
        {{3, 3}, {3, 3}, {7, 7}, {3, 3}},  // zero-length segment
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        const ofVec2f r = Orbiloom::getClosestPoint(c.a, c.b, c.p);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
    }
}

TEST_F(SceneTest, VignetteIsDarkInTheMiddleAndWhiteFromHalfTheLongerSide) {
    const ofTexture& tex = scene->vignetteTexture;
    ASSERT_TRUE(tex.isAllocated());
    ASSERT_EQ(tex.getWidth(), 512);
    ASSERT_EQ(tex.getHeight(), 288);
    EXPECT_EQ(tex.getInternalFormat(), GL_LUMINANCE);
    const std::vector<unsigned char>& px = tex.getPixels();
    ASSERT_EQ(px.size(), 512u * 288u);
    auto at = [&](int j, int i) { return static_cast<int>(px[i * 512 + j]); };
    EXPECT_EQ(at(256, 144), 0);
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(511, 287), 255);
    EXPECT_EQ(at(0, 144), 255);
    EXPECT_EQ(at(128, 144), 103);
    // Middle of a long edge: n = 144 / 256, 0.5625^1.3 * 255 = 120.7.
    EXPECT_EQ(at(256, 0), 120);
    // Symmetric about the centre column.
    EXPECT_EQ(at(100, 50), at(412, 50));
}

TEST_F(SceneTest, PortraitWindowGetsATallVignette) {
    ofAppStateSetWindowSize(720, 1280);
    scene->setup();
    EXPECT_EQ(scene->vignetteTexture.getWidth(), 288);
    EXPECT_EQ(scene->vignetteTexture.getHeight(), 512);
    EXPECT_FLOAT_EQ(Orbiloom::maxCenterSphereDistance, 768);
}
