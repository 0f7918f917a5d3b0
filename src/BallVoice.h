#pragma once
// The sound of one ball. Its impacts run on the audio side as a periodic
// source (ofSoundSource), exact to the frame whatever the frame rate; the
// element feeds this room its line (phase origin and period) and its gain
// and pitch every frame, and only what changed is sent. Main thread only.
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
    // A new origin counts the impacts afresh; a new period with its origin
    // (a new tempo that keeps the phase) counts on, from the frame shown now.
    void run(double started, double periodMillis, float gain, float speed);
    // No impact from the frame shown now on (a grabbed, removed, culled or
    // deleted ball); the sounding one rings out.
    void silence();
    bool isRunning() const { return source.isRunning(); }

private:
    ofSoundSource source;
    double started = 0, period = 0;  // the line sent, musical ms
};
