/*
 * Turns the tempo's latest change into a frame-based beat line and sends it only when it differs
 * from the line last sent.
 */
#include "MidiClockSync.h"

#include <cmath>

#include "ofSoundMidi.h"

bool MidiClockSync::update(const Tempo& tempo, int rate) {
    const double at = tempo.changedAt();
    ofMidiBeatLine now;
    now.frame0 = at * rate / 1000.0;
    now.beat0 = tempo.beatsAt(at);
    now.framesPerBeat = 60.0 * rate / tempo.bpm();
    if (any) {
        // The sent line is projected to the new line's start frame. It is resent when the beats
        // there differ by more than toleranceFrames.
        const double beatThen = sent.beat0 + (now.frame0 - sent.frame0) / sent.framesPerBeat;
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
