#pragma once
// Keeps the MIDI clock (24 ticks a quarter note, sent beside the sound) on the
// tempo's beats: once a frame it works out the tempo's beat line in stream
// frames, from the tempo's latest change on, and hands it to the sound side
// when it has moved. A steady tempo sends one line, so the ticks stay exact to
// the frame, and a change that lies a little ahead takes over on its own frame.
// The tempo's clock is the stream's milliseconds. Main thread.
#include "Tempo.h"
#include "ofMidiSender.h"

class MidiClockSync {
public:
    // A line whose beats lie within this of the last one sent is not sent anew.
    static constexpr double toleranceFrames = 1;

    // rate: frames a second. True when a new line was sent.
    bool update(const Tempo& tempo, int rate);
    const ofMidiBeatLine& line() const { return sent; }

private:
    ofMidiBeatLine sent;
    bool any = false;
};
