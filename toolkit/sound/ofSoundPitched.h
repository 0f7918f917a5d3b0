#pragma once
// Every voice plays a copy of its sound made for its speed at the stream's
// rate, so the mixer only adds frames and every pitch is band-limited: the
// copy is resampled once with libsoxr (20-bit quality, linear phase, pass band
// to 91 % of the lower Nyquist frequency) and kept in a bounded cache keyed by
// (sound, speed, stream rate). A copy is made on the main thread the first
// time its speed is asked for, before any voice can be scheduled with it: the
// audio thread never waits for a copy and never computes a filter, and no
// voice ever plays an unfiltered sound.
#include <cstddef>
#include <memory>
#include <vector>

struct ofSoundBuffer;

// The copy of `sound` that plays at `speed` (rate factor, 1 = the file's own
// rate) on a stream of outRate frames per second: the sound itself when no
// resampling is needed, else the cached copy, made now when there is none
// (about a millisecond per second of sound it yields). Null for a null sound
// or a speed that is not a positive finite number. Main thread.
std::shared_ptr<const ofSoundBuffer> ofSoundPitched(const std::shared_ptr<const ofSoundBuffer>& sound,
                                                    float speed, int outRate);
// Bytes the cache's copies take now, and the bound beyond which the least
// recently asked copies are let go (a voice still playing one keeps it alive
// until it ends). Main thread.
std::size_t ofSoundPitchedBytes();
void ofSoundSetPitchedBudget(std::size_t bytes);
constexpr std::size_t ofSoundPitchedDefaultBudget = std::size_t(512) << 20;

// One resampling of interleaved float frames from inRate to outRate, with the
// quality the copies are made with (High) or libsoxr's very high one (the
// yardstick for benchmarks). The output is aligned with the input (no filter
// delay) and holds round(frames * outRate / inRate) frames. Any thread.
enum class ofSoundResampleQuality { High, VeryHigh };
std::vector<float> ofSoundResampleOnce(const float* in, std::size_t frames, int channels,
                                       double inRate, double outRate,
                                       ofSoundResampleQuality quality = ofSoundResampleQuality::High);
