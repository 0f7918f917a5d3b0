#pragma once
// Keeps the MIDI clock (24 ticks a quarter note, sent beside the sound) on the
// tempo's beats: once a frame it works out the beat line in stream frames and
// hands it to the sound side when the tempo or its beat has moved, so that
// a steady tempo sends one line and the ticks stay exact to the frame. Main thread.
#include "Tempo.h"
#include "ofMidiSender.h"

class MidiClockSync {
public:
    // A beat line that differs from the last one sent by more than this at
    // the frame now is sent anew.
    static constexpr double toleranceFrames = 1;

    // clockMillis: the tempo's clock now; frame: the stream frame on which
    // what is placed at clockMillis sounds; rate: frames a second. True when
    // a new line was sent.
    bool update(const Tempo& tempo, double clockMillis, double frame, int rate);
    const ofMidiBeatLine& line() const { return sent; }

private:
    ofMidiBeatLine sent;
    bool any = false;
};
