#include "BallVoice.h"

#include <cmath>

#include "MusicClock.h"
#include "Sampler.h"

namespace {

// A line of musical ms laid on the stream's frames along a line of the tempo.
struct FrameLine {
    double origin, period;
};

FrameLine onFrames(const TempoLine& tempo, double started, double periodMillis) {
    return {MusicClock::toFrames(tempo.clockAt(started)),
            MusicClock::toFrames(periodMillis / tempo.rate)};
}

}  // namespace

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
    const Tempo& tempo = MusicClock::tempo();
    const FrameLine line = onFrames(tempo.line(), s, periodMillis);
    const bool sameLine = s == started && periodMillis == period;
    if (source.isRunning() && sameLine && line.origin == sentOrigin && line.period == sentPeriod) {
        return;
    }
    const auto changeFrame = std::uint64_t(std::llround(MusicClock::toFrames(tempo.changedAt())));
    if (source.isRunning() && sameLine) {
        source.retime(line.origin, line.period, changeFrame);
    } else {
        // A tempo change still ahead: the old tempo's line until it.
        const std::uint64_t from = MusicClock::nowFrame();
        if (changeFrame > from) {
            const FrameLine before = onFrames(tempo.lineBefore(), s, periodMillis);
            source.start(before.origin, before.period, from);
            source.retime(line.origin, line.period, changeFrame);
        } else {
            source.start(line.origin, line.period, from);
        }
    }
    started = s;
    period = periodMillis;
    sentOrigin = line.origin;
    sentPeriod = line.period;
}

void BallVoice::silence() {
    source.stop(MusicClock::nowFrame());
}
