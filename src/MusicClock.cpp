#include "MusicClock.h"

#include <cmath>

#include "ofSoundClock.h"
#include "ofSoundMixer.h"

double MusicClock::nowMillis() {
    return ofSoundClockPictureFrame(displayMillis) * 1000.0 / ofSoundGetSampleRate();
}

double MusicClock::toFrames(double millis) {
    return millis * ofSoundGetSampleRate() / 1000.0;
}

std::uint64_t MusicClock::nowFrame() {
    return std::uint64_t(std::floor(ofSoundClockPictureFrame(displayMillis)));
}
