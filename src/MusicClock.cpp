#include "MusicClock.h"

#include <algorithm>
#include <cmath>

#include "ofSoundClock.h"
#include "ofSoundMixer.h"

namespace {

double framesToMillis(double frames) {
    return frames * 1000.0 / ofSoundGetSampleRate();
}

}  // namespace

Tempo& MusicClock::tempo() {
    static Tempo t;
    return t;
}

// Frames already rendered are out of the sound's reach: a change from one of
// them would leave the balls heard on the old tempo but drawn on the new.
void MusicClock::setTempo(const TempoSetting& setting) {
    const double earliest = double(ofSoundClockEarliestFrame());
    const double from = std::max(earliest, std::ceil(ofSoundClockPictureFrame(displayMillis)));
    tempo().apply(setting, framesToMillis(from));
}

double MusicClock::nowMillis() {
    return tempo().musicalAt(streamMillis());
}

double MusicClock::streamMillis() {
    return framesToMillis(ofSoundClockPictureFrame(displayMillis));
}

double MusicClock::toFrames(double millis) {
    return millis * ofSoundGetSampleRate() / 1000.0;
}

std::uint64_t MusicClock::nowFrame() {
    return std::uint64_t(std::floor(ofSoundClockPictureFrame(displayMillis)));
}
