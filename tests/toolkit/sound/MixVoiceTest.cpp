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
    ofSoundMixVoice voice(std::uint64_t startFrame, std::uint64_t stopFrame = ofSoundNever) {
        return ofSoundMixVoice{
            1, padded.data() + 1, 1,        0, 10ull << 32, 1ull << 32, 1.0f, 0.0f, -1,
            4, startFrame,        stopFrame};
    }
};

// Renders four blocks of 16 frames that begin at stream frame 100; the block
// in which the voice ended, or -1.
int renderBlocks(ofSoundMixVoice& v, std::vector<float>& out) {
    out.assign(64 * 2, 0.0f);
    for (int b = 0; b < 4; ++b) {
        if (ofSoundMixInto(v, out.data() + 2 * 16 * b, 16, 100 + 16 * b)) return b;
    }
    return -1;
}

// A voice begins on its stream frame, anywhere inside a coming block, also
// several blocks ahead, and then sounds its ten frames without a gap across
// block borders; a frame already past begins at once.
TEST(SoundMixVoice, StartFramePlacesTheFirstSample) {
    for (int offset : {0, 5, 15, 16, 31, 40, -3}) {
        SCOPED_TRACE(offset);
        Fixture f;
        ofSoundMixVoice v = f.voice(std::uint64_t(100 + offset));
        std::vector<float> out;
        int endedInBlock = renderBlocks(v, out);
        int first = offset < 0 ? 0 : offset;
        for (int i = 0; i < 64; ++i) {
            bool sounding = i >= first && i < first + 10;
            EXPECT_FLOAT_EQ(out[2 * i], sounding ? 0.5f : 0.0f) << i;
            EXPECT_FLOAT_EQ(out[2 * i + 1], sounding ? 0.5f : 0.0f) << "mono on both sides " << i;
        }
        EXPECT_EQ(endedInBlock, (first + 9) / 16);
    }
}

// A stop frame starts the linear ramp on that frame, also in a later block than
// the one the voice began in; a voice stopped before it begins never sounds.
TEST(SoundMixVoice, StopFrameStartsTheRampThere) {
    struct Case {
        int start, stop;          // relative to the first block
        std::vector<float> want;  // from the start frame on
    };
    const Case cases[] = {
        {2, 5, {0.5f, 0.5f, 0.5f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f}},
        {14, 17, {0.5f, 0.5f, 0.5f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f}},
        {20, 20, {0.0f, 0.0f, 0.0f, 0.0f}},
        {20, 12, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.stop);
        Fixture f;
        ofSoundMixVoice v = f.voice(std::uint64_t(100 + c.start), std::uint64_t(100 + c.stop));
        std::vector<float> out;
        EXPECT_GE(renderBlocks(v, out), 0) << "the voice ended";
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_FLOAT_EQ(out[2 * (c.start + i)], c.want[i]) << i;
        }
        for (int i = 0; i < 64; ++i) {
            bool outside = i < c.start || i >= c.start + int(c.want.size());
            if (outside) {
                EXPECT_EQ(out[2 * i], 0.0f) << i;
            }
        }
    }
}

}  // namespace
