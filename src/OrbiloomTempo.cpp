// The scene's tempo edits: the keys that set the tempo and the grid, and a
// tempo from outside. The balls run on the tempo's musical time, so a change
// only has to reach the music's clock: every ball's sound follows it from the
// change's frame on.
#include <cmath>

#include "MusicClock.h"
#include "Orbiloom.h"

void Orbiloom::changeTempo(const TempoSetting& to, bool undoable) {
    const TempoSetting before = MusicClock::tempo().setting();
    MusicClock::setTempo(to);
    if (undoable) {
        history.recordTempo(before, MusicClock::tempo().setting(), ofGetElapsedTimeMillis());
    }
}

void Orbiloom::stepTempo(int direction, bool fine, double fromBpm) {
    const Tempo& tempo = MusicClock::tempo();
    TempoSetting to = tempo.setting();
    to.set = true;
    to.bpm = Tempo::stepped(fromBpm > 0 ? fromBpm : tempo.bpm(), direction, fine);
    changeTempo(to, true);
}

void Orbiloom::tapTempo(double millis) {
    const double bpm = taps.tap(millis);
    if (bpm <= 0) return;
    TempoSetting to = MusicClock::tempo().setting();
    to.set = true;
    // Shown and saved to a tenth; finer than taps can be.
    to.bpm = std::round(bpm * 10) / 10;
    changeTempo(to, true);
}

// The grid needs a tempo: switched on without one, it sets the tempo the
// balls already have, so nothing changes speed.
void Orbiloom::toggleGrid() {
    TempoSetting to = MusicClock::tempo().setting();
    to.grid = !to.grid;
    if (to.grid && !to.set) {
        to.set = true;
        to.bpm = Tempo::freeBpm();
    }
    changeTempo(to, true);
}

void Orbiloom::setTempoFromOutside(double bpm) {
    if (!std::isfinite(bpm)) return;
    TempoSetting to = MusicClock::tempo().setting();
    to.set = true;
    to.bpm = bpm;
    changeTempo(to, false);
}
