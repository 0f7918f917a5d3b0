#include "MidiClockSync.h"

#include <cmath>

#include "ofSoundMidi.h"

bool MidiClockSync::update(const Tempo& tempo, double clockMillis, double frame, int rate) {
    ofMidiBeatLine now;
    now.frame0 = frame;
    now.beat0 = tempo.beatsAt(clockMillis);
    now.framesPerBeat = 60.0 * rate / tempo.bpm();
    if (any) {
        const double beatThen = sent.beat0 + (frame - sent.frame0) / sent.framesPerBeat;
        const bool sameRate = std::fabs(now.framesPerBeat - sent.framesPerBeat) < 1e-9;
        if (sameRate && std::fabs(beatThen - now.beat0) * now.framesPerBeat <= toleranceFrames) {
            return false;
        }
    }
    sent = now;
    any = true;
    ofSoundSetMidiClock(true, sent);
    return true;
}
