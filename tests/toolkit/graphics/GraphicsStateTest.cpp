// Drawing state, textures and images without any GL context: scene code runs
// like this in unit tests, so nothing here may touch GL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofTexture.h"

// With no context, every draw call below must return without touching GL, while the setters still
// record values for the getters to report.
TEST(GraphicsWithoutContext, DrawingIsSkippedButStateIsKept) {
    ASSERT_FALSE(ofGraphicsContextReady());
    ofSetColor(10, 20, 30, 40);
    ofNoFill();
    ofSetCircleResolution(64);
    // The bare number 5 is read back below as OF_BLENDMODE_SCREEN.
    ofEnableBlendMode(5);
    ofCircle(10, 10, 5);
    ofRect(0, 0, 10, 10);
    ofLine(0, 0, 5, 5);
    ofBeginShape();
    ofVertex(1, 1);
    ofVertex(2, 3);
    ofEndShape(true);
    ofDrawBitmapString("no context", 0, 0);
    ofBackground(1, 2, 3);

    ofColor c = ofGetColor();
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    EXPECT_EQ(c.a, 40);
    EXPECT_FALSE(ofGetFill());
    EXPECT_EQ(ofGetCircleResolution(), 64);
    EXPECT_EQ(ofGetBlendMode(), OF_BLENDMODE_SCREEN);
    EXPECT_EQ(ofGetBackground().b, 3);
    // Drawing state is global, so fill and alpha blending are restored for later tests in this
    // process.
    ofFill();
    ofEnableAlphaBlending();
}

// An unknown blend mode falls back to alpha, and a circle resolution of 0 is raised to 3. Each
// replacement logs one line.
TEST(GraphicsWithoutContext, BadValuesAreLoggedAndReplaced) {
    ofLogCapture(true);
    ofEnableBlendMode(42);
    ofSetCircleResolution(0);
    EXPECT_EQ(ofGetBlendMode(), OF_BLENDMODE_ALPHA);
    EXPECT_EQ(ofGetCircleResolution(), 3);
    EXPECT_EQ(ofLogCaptured().size(), 2u);
    ofLogCapture(false);
    ofSetCircleResolution(20);
}

TEST(TextureWithoutContext, KeepsPixelsConvertedToItsFormat) {
    // Luminance data into an RGBA texture and RGBA data into a luminance one.
    ofTexture rgba;
    rgba.allocate(2, 1, GL_RGBA);
    const unsigned char grey[] = {7, 200};
    rgba.loadData(grey, 2, 1, GL_LUMINANCE);
    // Each grey value fills r, g and b, with alpha 255, so 7 becomes 7, 7, 7, 255.
    std::vector<unsigned char> expectRgba = {7, 7, 7, 255, 200, 200, 200, 255};
    EXPECT_EQ(rgba.getPixels(), expectRgba);

    ofTexture lum;
    lum.allocate(2, 1, GL_LUMINANCE);
    const unsigned char colour[] = {9, 1, 2, 3, 99, 4, 5, 6};
    lum.loadData(colour, 2, 1, GL_RGBA);
    // Only the first channel of each RGBA texel is kept: 9, 1, 2, 3 becomes 9, and 99, 4, 5, 6
    // becomes 99.
    std::vector<unsigned char> expectLum = {9, 99};
    EXPECT_EQ(lum.getPixels(), expectLum);
    // The format stays the one allocated, not the one the data arrived in.
    EXPECT_EQ(lum.getInternalFormat(), GL_LUMINANCE);
    EXPECT_FLOAT_EQ(lum.getWidth(), 2.f);
    lum.draw(0, 0, 10, 10);  // no context: nothing happens
}

TEST(TextureWithoutContext, ZeroSizeStaysUnallocatedAndBadDataIsLogged) {
    ofTexture t;
    t.allocate(0, 10, GL_RGBA);
    // A zero dimension leaves the texture unallocated.
    EXPECT_FALSE(t.isAllocated());
    // What a failed image reports: size 0 and no pixels. Quietly nothing.
    ofLogCapture(true);
    t.loadData(nullptr, 0, 0, GL_RGBA);
    EXPECT_TRUE(ofLogCaptured().empty());
    // A null pointer with a nonzero size is logged once and allocates nothing.
    t.loadData(nullptr, 4, 4, GL_RGBA);
    EXPECT_EQ(ofLogCaptured().size(), 1u);
    EXPECT_FALSE(t.isAllocated());
    ofLogCapture(false);
}

TEST(TextureWithoutContext, LoadDataOfAnotherSizeKeepsTheOverlap) {
    ofTexture t;
    t.allocate(2, 2, GL_LUMINANCE);
    const unsigned char big[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ofLogCapture(true);
    // 3 x 3 data into a 2 x 2 texture logs one line and copies the top-left overlap, rows 1, 2 and
    // 4, 5, dropping 3 and 6 to 9.
    t.loadData(big, 3, 3, GL_LUMINANCE);
    EXPECT_EQ(ofLogCaptured().size(), 1u);
    ofLogCapture(false);
    std::vector<unsigned char> expect = {1, 2, 4, 5};
    EXPECT_EQ(t.getPixels(), expect);
}

class ImageFiles : public ::testing::Test {
protected:
    std::string path(const char* name) {
        // The process id keeps test processes running at once from sharing files.
        return ::testing::TempDir() + "orbiloom_gfx_" + std::to_string(getpid()) + "_" + name;
    }
};

TEST_F(ImageFiles, SavedImagesLoadBackWithTheirChannels) {
    // Grey, RGB and RGBA each make a round trip through PNG.
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<unsigned char> px(3 * 2 * channels);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 11);
        ofImage out;
        out.setFromPixels(px.data(), 3, 2, channels);
        std::string file = path("roundtrip.png");
        ASSERT_TRUE(out.saveImage(file));

        ofImage in;
        ASSERT_TRUE(in.loadImage(file));
        EXPECT_FLOAT_EQ(in.getWidth(), 3.f);
        EXPECT_FLOAT_EQ(in.getHeight(), 2.f);
        ASSERT_EQ(in.getNumChannels(), channels);
        // Compares exactly width × height × channels bytes.
        EXPECT_EQ(std::vector<unsigned char>(in.getPixels(), in.getPixels() + px.size()), px);
        std::remove(file.c_str());
    }
}

TEST_F(ImageFiles, UnreadableFilesLogOneLineAndLeaveTheImageEmpty) {
    for (std::string file :
         {path("missing.png"), std::string(TEST_DATA_DIR) + "/graphics/not_an_image.png"}) {
        SCOPED_TRACE(file);
        ofImage img;
        std::vector<unsigned char> px(4, 50);
        // The image is filled first, so the test shows that a failed load clears earlier pixels.
        img.setFromPixels(px.data(), 1, 1, 4);
        ofLogCapture(true);
        EXPECT_FALSE(img.loadImage(file));
        auto lines = ofLogCaptured();
        ofLogCapture(false);
        ASSERT_EQ(lines.size(), 1u);
        // The single log line names the file that failed.
        EXPECT_NE(lines[0].find(file), std::string::npos);
        EXPECT_FALSE(img.isAllocated());
        EXPECT_EQ(img.getWidth(), 0.f);
        EXPECT_EQ(img.getPixels(), nullptr);
    }
}
