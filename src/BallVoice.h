#pragma once
// The sound of one ball. Its impacts run on the audio side as a periodic
// source (ofSoundSource), exact to the frame whatever the frame rate; the
// element feeds this room its line (phase origin and period, musical ms) and
// its gain and pitch every frame, and only what changed is sent. The line is
// laid on the stream's frames through the tempo; a tempo change re-times it
// from the change's frame, counting on. Main thread only.
#include <cstdint>

#include "ofMain.h"

class BallVoice {
public:
    // The bank's sample at sampleId, which every impact plays and tags.
    explicit BallVoice(int sampleId);
    // Another sample of the bank: the ball falls silent from the frame shown
    // now, and its next run sounds the new one on the same line.
    void setSample(int sampleId);
    bool isLoaded() const { return source.isLoaded(); }

    // Sounds on the line whose phase 0 lies at `started` and whose impacts
    // come every periodMillis (musical ms), at gain 0..1 and a rate factor.
    // A new line counts the impacts afresh from the frame shown now; a new
    // tempo under the same line counts on from the tempo's change, so no
    // impact is repeated or lost.
    void run(double started, double periodMillis, float gain, float speed);
    // No impact from the frame shown now on (a grabbed, removed, culled or
    // deleted ball); the sounding one rings out.
    void silence();
    bool isRunning() const { return source.isRunning(); }

private:
    ofSoundSource source;
    double started = 0, period = 0;         // the line asked for, musical ms
    double sentOrigin = 0, sentPeriod = 0;  // the line sent, frames
};
