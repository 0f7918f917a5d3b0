// Checks the committed default data folder: the samples the balls play, the
// sphere pictures, the help picture and the font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ofImage.h"

namespace {

const std::string kData = REPO_DATA_DIR;
const int kSampleCount = 8;

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le(const std::vector<unsigned char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks, so extra chunks before "data" would not matter.
Wav readWav(const std::string& path) {
    Wav wav;
    auto b = readBytes(path);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return wav;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        size_t size = le(b, at + 4, 4), body = at + 8;
        if (body + size > b.size()) break;
        if (id == "fmt " && size >= 16) {
            wav.format = int(le(b, body, 2));
            wav.channels = int(le(b, body + 2, 2));
            wav.rate = int(le(b, body + 4, 4));
            wav.bits = int(le(b, body + 14, 2));
        } else if (id == "data") {
            for (size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(int16_t(le(b, body + i, 2)));
        }
        at = body + size + (size & 1);
    }
    return wav;
}

std::string sfxPath(int i) {
    return kData + "/sfx/" + std::to_string(i) + ".wav";
}

struct PngHeader {
    bool valid = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

PngHeader readPngHeader(const std::string& path) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngHeader h;
    auto b = readBytes(path);
    if (b.size() < 33 || !std::equal(signature, signature + 8, b.begin()) ||
        std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
        return h;
    h.valid = true;
    h.width = be32(b, 16);
    h.height = be32(b, 20);
    h.bitDepth = b[24];
    h.colourType = b[25];
    return h;
}

}  // namespace

// Balls retrigger these every few hundred ms, so each must start and end at
// silence (no click), be 16-bit mono 44.1 kHz PCM, short, and peak near -3 dBFS.
TEST(DefaultSamples, AreShortCleanOneShots) {
    const int edgeLimit = 328;  // 1 % of full scale
    for (int i = 0; i < kSampleCount; ++i) {
        SCOPED_TRACE(sfxPath(i));
        Wav wav = readWav(sfxPath(i));
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ(wav.bits, 16);
        ASSERT_GE(wav.samples.size(), size_t(0.15 * 44100));
        EXPECT_LE(wav.samples.size(), size_t(1.2 * 44100));
        EXPECT_EQ(wav.samples.back(), 0);
        size_t n = wav.samples.size();
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_LE(std::abs(wav.samples[k]), edgeLimit) << "sample " << k;
            EXPECT_LE(std::abs(wav.samples[n - 1 - k]), edgeLimit) << "sample " << n - 1 - k;
        }
        int peak = 0;
        for (int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
        double peakDb = 20 * std::log10(peak / 32768.0);
        EXPECT_NEAR(peakDb, -3.0, 1.0);
    }
}

// Two sounds that are copies, or copies at another gain, would make two
// sectors of the selector sound alike: their normalised correlation is near 1.
TEST(DefaultSamples, DifferFromEachOther) {
    std::vector<std::vector<int16_t>> sounds;
    for (int i = 0; i < kSampleCount; ++i) sounds.push_back(readWav(sfxPath(i)).samples);
    for (int a = 0; a < kSampleCount; ++a) {
        for (int b = a + 1; b < kSampleCount; ++b) {
            size_t n = std::min(sounds[a].size(), sounds[b].size());
            double ab = 0, aa = 0, bb = 0;
            for (size_t k = 0; k < n; ++k) {
                ab += double(sounds[a][k]) * sounds[b][k];
                aa += double(sounds[a][k]) * sounds[a][k];
                bb += double(sounds[b][k]) * sounds[b][k];
            }
            ASSERT_GT(aa * bb, 0) << a << " or " << b << " is silent";
            EXPECT_LT(std::fabs(ab) / std::sqrt(aa * bb), 0.9) << a << ".wav vs " << b << ".wav";
        }
    }
}

// The instrument uploads both pictures as RGBA textures and draws them in a
// square of half side 1.23 x the sphere radius: the disc must be opaque inside
// about 81 % of the half side and transparent beyond it.
TEST(DefaultSpherePictures, AreSquareRgbaDiscsWithTheRimAt81Percent) {
    for (const char* name : {"sphereOut.png", "sphereIn.png"}) {
        SCOPED_TRACE(name);
        PngHeader h = readPngHeader(kData + "/" + name);
        ASSERT_TRUE(h.valid);
        EXPECT_EQ(h.colourType, 6);
        EXPECT_EQ(h.bitDepth, 8);
        EXPECT_EQ(h.width, h.height);
        EXPECT_GE(h.width, 512u);

        ofImage image;
        ASSERT_TRUE(image.loadImage(kData + "/" + name));
        ASSERT_EQ(image.getNumChannels(), 4);
        int size = int(image.getWidth());
        const unsigned char* px = image.getPixels();
        auto alphaAt = [&](double fx, double fy) {
            int x = int(size * 0.5 * (1 + fx)), y = int(size * 0.5 * (1 + fy));
            return int(px[(size_t(y) * size + x) * 4 + 3]);
        };
        EXPECT_EQ(alphaAt(0, 0), 255);
        EXPECT_EQ(alphaAt(-0.99, -0.99), 0);
        for (double angle = 0; angle < 6.28; angle += 0.5) {
            double c = std::cos(angle), s = std::sin(angle);
            EXPECT_EQ(alphaAt(0.79 * c, 0.79 * s), 255) << "angle " << angle;
            EXPECT_EQ(alphaAt(0.83 * c, 0.83 * s), 0) << "angle " << angle;
        }
    }
}

TEST(DefaultHelpPicture, IsALandscapePng) {
    PngHeader h = readPngHeader(kData + "/info_p.png");
    ASSERT_TRUE(h.valid);
    EXPECT_GT(h.width, h.height);
    EXPECT_GE(h.height, 720u);
    EXPECT_TRUE(h.colourType == 2 || h.colourType == 6);
}

// The shared font is a copy of a freely licensed font with its licence beside it.
TEST(DefaultFont, IsATrueTypeFontWithItsLicence) {
    auto font = readBytes(kData + "/verdana.ttf");
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(be32(font, 0), 0x00010000u);
    auto licence = readBytes(kData + "/verdana.ttf.LICENSE");
    std::string text(licence.begin(), licence.end());
    EXPECT_NE(text.find("fonts-dejavu-core"), std::string::npos);
    EXPECT_NE(text.find("Bitstream"), std::string::npos);
}
