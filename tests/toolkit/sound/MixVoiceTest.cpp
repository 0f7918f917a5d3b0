#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
            1, padded.data() + 1, 1, 0, 10, 1.0f, 0.0f, -1, 4, startFrame, stopFrame};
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

// A sound of two sines, the right side unlike the left, padded as a decoded
// buffer is; and a voice over it that starts at stream frame 0.
struct Sound {
    int channels, frames;
    std::vector<float> padded;
    Sound(int channels, int frames)
        : channels(channels), frames(frames), padded(std::size_t((frames + 3) * channels), 0.0f) {
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                padded[std::size_t((i + 1) * channels + c)] =
                    float(0.6 * std::sin(0.05 * i * (c + 1)) + 0.3 * std::sin(0.71 * i + c));
            }
        }
    }
    float at(int frame, int channel) const {
        return padded[std::size_t((frame + 1) * channels + channel)];
    }
    ofSoundMixVoice voice(float gain, std::uint64_t stopFrame = ofSoundNever) const {
        return ofSoundMixVoice{1,
                               padded.data() + channels,
                               channels,
                               0,
                               std::uint64_t(frames),
                               gain,
                               0.0f,
                               -1,
                               24,
                               0,
                               stopFrame};
    }
};

// Renders stream frames [0, total) in blocks of the given sizes, taken in turn;
// through a mono bus, as the mixer does, or straight into the stereo frames.
std::vector<float> renderInBlocks(ofSoundMixVoice v, int total, const std::vector<int>& sizes,
                                  bool bus = false) {
    std::vector<float> out(2 * std::size_t(total), 0.0f), mono(std::size_t(total), 0.0f);
    int at = 0;
    for (std::size_t k = 0; at < total; ++k) {
        int n = std::min(sizes[k % sizes.size()], total - at);
        float* stereo = out.data() + 2 * at;
        bool ended = bus ? ofSoundMixInto(v, stereo, mono.data() + at, n, std::uint64_t(at))
                         : ofSoundMixInto(v, stereo, n, std::uint64_t(at));
        if (ended) break;
        at += n;
    }
    for (int i = 0; i < total; ++i) {
        out[2 * std::size_t(i)] += mono[std::size_t(i)];
        out[2 * std::size_t(i) + 1] += mono[std::size_t(i)];
    }
    return out;
}

// How a sound is cut into blocks, and whether a mono sound goes through the
// mono bus, must not change a single bit of it, mono or stereo, also across a
// stop ramp.
TEST(SoundMixVoice, BlockSizesDoNotChangeTheSound) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Sound s(channels, 1000);
        ofSoundMixVoice v = s.voice(0.8f, 600);
        std::vector<float> whole = renderInBlocks(v, 700, {700});
        for (bool bus : {false, true}) {
            std::vector<float> cut = renderInBlocks(v, 700, {1, 7, 3, 8, 13, 4, 9, 16, 5, 512}, bus);
            EXPECT_EQ(std::memcmp(whole.data(), cut.data(), whole.size() * sizeof(float)), 0)
                << (bus ? "through the bus" : "");
        }
        EXPECT_NE(whole[2 * 300], 0.0f) << "it sounds";
    }
}

// Every frame is the sound's frame at the voice's gain, each side from its own
// channel (a mono sound on both sides): the copy at the stream's rate comes
// through exactly.
TEST(SoundMixVoice, FramesAreTheSoundsFramesAtTheGain) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        Sound s(channels, 600);
        std::vector<float> out = renderInBlocks(s.voice(0.5f), 300, {512}, true);
        for (int i = 0; i < 300; ++i) {
            for (int side = 0; side < 2; ++side) {
                const int channel = channels == 2 ? side : 0;
                ASSERT_EQ(out[2 * std::size_t(i) + std::size_t(side)], s.at(i, channel) * 0.5f)
                    << i;
            }
        }
    }
}

// A voice at gain 0 adds exactly nothing, and still ends where it would have.
TEST(SoundMixVoice, ASilentVoiceEndsOnTime) {
    Sound s(1, 200);
    ofSoundMixVoice heard = s.voice(1.0f), silent = s.voice(0.0f);
    std::vector<float> out(2 * 64, 0.0f), none(2 * 64, 0.0f);
    int heardEnds = -1, silentEnds = -1;
    for (int b = 0; b < 12; ++b) {
        if (heardEnds < 0 && ofSoundMixInto(heard, out.data(), 64, 64 * b)) heardEnds = b;
        if (silentEnds < 0 && ofSoundMixInto(silent, none.data(), 64, 64 * b)) silentEnds = b;
    }
    EXPECT_EQ(heardEnds, 3);
    EXPECT_EQ(silentEnds, heardEnds);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float x) { return x == 0.0f; }));
}

}  // namespace
