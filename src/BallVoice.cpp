#include "BallVoice.h"

#include "MusicClock.h"
#include "Sampler.h"

BallVoice::BallVoice(int sampleId) {
    setSample(sampleId);
}

void BallVoice::setSample(int sampleId) {
    silence();
    // The bank's entry at the sample index: the sound the selector previewed.
    const std::string path = Sampler::getPath(sampleId);
    source.setTag(sampleId);
    if (path.empty()) {
        source.unload();
    } else {
        source.load(path);
    }
}

void BallVoice::run(double s, double periodMillis, float gain, float speed) {
    source.setSound(gain, speed);
    if (source.isRunning() && s == started && periodMillis == period) return;
    const double origin = MusicClock::toFrames(s), frames = MusicClock::toFrames(periodMillis);
    const std::uint64_t from = MusicClock::nowFrame();
    if (source.isRunning() && periodMillis != period) {
        source.retime(origin, frames, from);
    } else {
        source.start(origin, frames, from);
    }
    started = s;
    period = periodMillis;
}

void BallVoice::silence() {
    source.stop(MusicClock::nowFrame());
}
