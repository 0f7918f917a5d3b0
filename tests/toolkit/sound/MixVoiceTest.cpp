#include <gtest/gtest.h>

#include <vector>

#include "ofSoundMixVoice.h"

namespace {

// A constant mono sound of 10 frames, padded as a decoded buffer is.
struct Fixture {
    std::vector<float> padded = std::vector<float>(13, 0.0f);
    Fixture() {
        for (int i = 1; i <= 10; ++i) padded[i] = 0.5f;
    }
    ofSoundMixVoice voice(int startOffset) {
        return ofSoundMixVoice{1,  padded.data() + 1, 1, 0, 10ull << 32, 1ull << 32, 1.0f, 0.0f,
                               -1, startOffset};
    }
};

// A voice may begin anywhere inside a coming block, also several blocks ahead,
// and then sounds its ten frames without a gap across block borders.
TEST(SoundMixVoice, StartOffsetDelaysTheFirstFrame) {
    for (int offset : {0, 5, 15, 16, 31, 40}) {
        SCOPED_TRACE(offset);
        Fixture f;
        ofSoundMixVoice v = f.voice(offset);
        std::vector<float> out(64 * 2, 0.0f);
        int endedInBlock = -1;
        for (int b = 0; b < 4 && endedInBlock < 0; ++b) {
            if (ofSoundMixInto(v, out.data() + 2 * 16 * b, 16)) endedInBlock = b;
        }
        for (int i = 0; i < 64; ++i) {
            bool sounding = i >= offset && i < offset + 10;
            EXPECT_FLOAT_EQ(out[2 * i], sounding ? 0.5f : 0.0f) << i;
            EXPECT_FLOAT_EQ(out[2 * i + 1], sounding ? 0.5f : 0.0f) << "mono on both sides " << i;
        }
        EXPECT_EQ(endedInBlock, (offset + 9) / 16);
    }
}

// A stopped voice fades linearly to silence over its ramp, then ends.
TEST(SoundMixVoice, RampFadesToSilence) {
    Fixture f;
    ofSoundMixVoice v = f.voice(0);
    v.rampLeft = 4;
    v.gainStep = -0.25f;
    std::vector<float> out(16 * 2, 0.0f);
    EXPECT_TRUE(ofSoundMixInto(v, out.data(), 16));
    const float want[] = {0.5f, 0.375f, 0.25f, 0.125f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
}

}  // namespace
