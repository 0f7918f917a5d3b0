/*
 * Makes resampled copies of a sound so that a copy played at the output rate sounds at the given
 * speed, and caches them. A copy is looked up by the original buffer's address, the exact bit
 * pattern of the speed and the output rate. Each entry also keeps a weak pointer to its original,
 * so a stale entry left at a reused address is found and rebuilt. After each new copy, and when
 * the budget changes, the cache drops copies of freed originals first and then the least recently
 * asked, until it fits its byte budget.
 */
#include "ofSoundPitched.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "ofLog.h"
#include "ofSoundBuffer.h"

namespace {

// The speed is compared by its bits, so only exactly equal floats share a copy: 1.5f and the next
// float above it make two entries.
struct Key {
    const ofSoundBuffer* sound;
    std::uint32_t speedBits;
    int rate;
    bool operator==(const Key& o) const {
        return sound == o.sound && speedBits == o.speedBits && rate == o.rate;
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::size_t h = std::hash<const void*>()(k.sound);
        h ^= (std::size_t(k.speedBits) * 0x9e3779b97f4a7c15ull) + (h << 6) + (h >> 2);
        return h ^ (std::size_t(unsigned(k.rate)) * 0xff51afd7ed558ccdull);
    }
};

struct Entry {
    // Tells a sound freed and another decoded at the same address apart.
    std::weak_ptr<const ofSoundBuffer> sound;
    std::shared_ptr<const ofSoundBuffer> copy;
    // The cache's counter at this entry's last lookup; a lower value means longer unused.
    std::uint64_t lastAsked = 0;
    // The capacity of the copy's samples in bytes, as added to Cache::bytes.
    std::size_t bytes = 0;
};

struct Cache {
    std::unordered_map<Key, Entry, KeyHash> entries;
    std::size_t bytes = 0, budget = ofSoundPitchedDefaultBudget;
    std::uint64_t asked = 0;
};

Cache& cache() {
    // Leaked: players destroyed during static destruction may still ask.
    static Cache* c = new Cache;
    return *c;
}

void erase(Cache& c, std::unordered_map<Key, Entry, KeyHash>::iterator it) {
    c.bytes -= it->second.bytes;
    c.entries.erase(it);
}

// Copies of sounds that are gone go first, then the least recently asked,
// until the cache is within its budget; `keep` (the copy just made) stays.
void trim(Cache& c, const Key& keep) {
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (it->second.sound.expired() && !(it->first == keep)) {
            auto gone = it++;
            erase(c, gone);
        } else {
            ++it;
        }
    }
    // Stops at one entry, so a copy larger than the whole budget still stays as the only one.
    while (c.bytes > c.budget && c.entries.size() > 1) {
        auto oldest = c.entries.end();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (it->first == keep) continue;
            if (oldest == c.entries.end() || it->second.lastAsked < oldest->second.lastAsked) {
                oldest = it;
            }
        }
        if (oldest == c.entries.end()) break;
        erase(c, oldest);
    }
}

std::shared_ptr<const ofSoundBuffer> makeCopy(const ofSoundBuffer& sound, double speed,
                                              int outRate) {
    auto copy = std::make_shared<ofSoundBuffer>();
    copy->path = sound.path;
    copy->channels = sound.channels;
    copy->sampleRate = outRate;
    copy->fileSize = sound.fileSize;
    copy->fileTime = sound.fileTime;
    // Treating the original as if recorded at sampleRate * speed does the pitching: a 44100 Hz
    // sound at speed 2 is read as 88200 Hz and resampled to 48000, about half its frames, so it
    // plays twice as fast.
    std::vector<float> body = ofSoundResampleOnce(sound.data(), sound.frames, sound.channels,
                                                  double(sound.sampleRate) * speed, outRate);
    const std::size_t ch = std::size_t(sound.channels);
    copy->frames = body.size() / ch;
    // The body sits after leadFrames of zeros and is followed by tailFrames of zeros.
    copy->samples.assign((ofSoundBuffer::leadFrames + copy->frames + ofSoundBuffer::tailFrames) * ch,
                         0.0f);
    std::copy(body.begin(), body.end(), copy->samples.begin() + ofSoundBuffer::leadFrames * ch);
    return copy;
}

}  // namespace

std::vector<float> ofSoundResampleOnce(const float* in, std::size_t frames, int channels,
                                       double inRate, double outRate,
                                       ofSoundResampleQuality quality) {
    const double ratio = outRate / inRate;
    // Rounded to the nearest frame: 1000 frames from 44100 to 48000 gives 1088.4, so 1088.
    const auto outFrames = std::size_t(std::llround(double(frames) * ratio));
    std::vector<float> out(outFrames * std::size_t(channels), 0.0f);
    if (frames == 0 || outFrames == 0) return out;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // High selects SOXR_HQ; any other quality selects SOXR_VHQ.
    const soxr_quality_spec_t q =
        soxr_quality_spec(quality == ofSoundResampleQuality::High ? SOXR_HQ : SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::size_t used = 0, made = 0;
    const soxr_error_t error = soxr_oneshot(inRate, outRate, unsigned(channels), in, frames, &used,
                                            out.data(), outFrames, &made, &io, &q, &runtime);
    // On failure the output keeps its computed length but is all zeros.
    if (error) {
        ofLogError() << "sound: resampling failed (" << error << "); the copy stays silent";
        std::fill(out.begin(), out.end(), 0.0f);
    }
    return out;
}

std::shared_ptr<const ofSoundBuffer> ofSoundPitched(const std::shared_ptr<const ofSoundBuffer>& sound,
                                                    float speed, int outRate) {
    if (!sound || !std::isfinite(speed) || speed <= 0.0f || outRate <= 0) return nullptr;
    // Nothing to change: the caller gets the original itself and the cache is not touched.
    if (speed == 1.0f && sound->sampleRate == outRate) return sound;
    Cache& c = cache();
    std::uint32_t bits;
    std::memcpy(&bits, &speed, sizeof bits);
    const Key key{sound.get(), bits, outRate};
    auto it = c.entries.find(key);
    // The address matches, but the original there was freed and another buffer took its place, so
    // the old copy is thrown away.
    if (it != c.entries.end() && it->second.sound.lock() != sound) {
        erase(c, it);
        it = c.entries.end();
    }
    if (it == c.entries.end()) {
        Entry e;
        e.sound = sound;
        e.copy = makeCopy(*sound, double(speed), outRate);
        e.bytes = e.copy->samples.capacity() * sizeof(float);
        c.bytes += e.bytes;
        it = c.entries.emplace(key, std::move(e)).first;
        // Taken before trimming, though trim never removes the key just added.
        std::shared_ptr<const ofSoundBuffer> made = it->second.copy;
        it->second.lastAsked = ++c.asked;
        trim(c, key);
        return made;
    }
    it->second.lastAsked = ++c.asked;
    return it->second.copy;
}

std::size_t ofSoundPitchedBytes() {
    return cache().bytes;
}

void ofSoundSetPitchedBudget(std::size_t bytes) {
    Cache& c = cache();
    c.budget = bytes;
    // No entry has a null sound, because null sounds are rejected before any entry is made, so
    // this key exempts nothing from trimming.
    trim(c, Key{nullptr, 0, 0});
}
