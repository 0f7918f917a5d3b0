#pragma once
// The music's tempo and the time the balls run on. One 40-unit step of a ball's
// track is a sixteenth note; without a tempo the balls keep the instrument's own
// speed (0.7 units/ms, 83.56 BPM in these terms).
//
// Balls measure their phase on musical time, in musical milliseconds: without
// a tempo that is the clock itself (the stream's time), and at any tempo one
// sixteenth spans the same 179.52 musical ms. A tempo change only changes how
// fast musical time runs from the moment it is made (which may lie a little
// ahead, where the sound can still follow it), so every ball keeps its phase
// and the sixteenth-note grid (multiples of sixteenthMusical from beat 0, at
// musical time 0 unless a sync session moves it) stays where the balls are.
// Clock times are ms of the clock the tempo was set on. Main thread.

// What an edit of the tempo changes, for undo and the scene file.
struct TempoSetting {
    bool set = false;  // a tempo is set
    double bpm = 0;    // while set
    bool grid = false;
    bool operator==(const TempoSetting& o) const {
        return set == o.set && (!set || bpm == o.bpm) && grid == o.grid;
    }
    bool operator!=(const TempoSetting& o) const { return !(*this == o); }
};

// Musical time as a straight line of the clock: it was `musical` at `clock`
// and runs at `rate` musical ms per clock ms.
struct TempoLine {
    double clock = 0, musical = 0, rate = 1;
    double clockAt(double musicalMillis) const { return clock + (musicalMillis - musical) / rate; }
};

class Tempo {
public:
    static constexpr double minBpm = 20, maxBpm = 300;
    static constexpr float freeSpeed = 0.7f;  // ball speed without a tempo, units/ms
    static constexpr float stepUnits = 40;    // track of one sixteenth note, units

    // Ball speed at a tempo, units/ms, and the tempo of a ball speed, BPM.
    static double speedFor(double bpm);
    static double bpmFor(double speed);
    // The tempo of the free speed (83.56 BPM).
    static double freeBpm() { return bpmFor(freeSpeed); }
    // One sixteenth note in musical ms, whatever the tempo (179.52).
    static double sixteenthMusical();
    // The next tempo up (direction 1) or down (-1) from bpm: the next whole BPM,
    // or with fine the next tenth, held to minBpm..maxBpm.
    static double stepped(double bpm, int direction, bool fine);

    bool isSet() const { return set; }
    double bpm() const { return set ? beatsPerMinute : freeBpm(); }
    // Ball speed now, units/ms.
    double speed() const { return set ? speedFor(beatsPerMinute) : double(freeSpeed); }
    // Musical ms per program ms (1 without a tempo).
    double rate() const { return set ? beatsPerMinute / freeBpm() : 1.0; }

    // Sets the tempo (held to minBpm..maxBpm) from clock time clockMillis on.
    void setBpm(double bpm, double clockMillis);
    // Back to the free speed from clock time clockMillis on.
    void clear(double clockMillis);
    // No tempo, no grid, musical time = program time (a scene being read).
    void reset();
    TempoSetting setting() const { return {set, beatsPerMinute, grid}; }
    void apply(const TempoSetting& s, double clockMillis);

    // Musical ms at a clock time, and back.
    double musicalAt(double clockMillis) const;
    double clockAt(double musicalMillis) const;
    // The clock time of the latest change; musical time runs on `line()` from
    // there on and ran on `lineBefore()` up to it.
    double changedAt() const { return anchorClock; }
    TempoLine line() const { return {anchorClock, anchorMusical, rate()}; }
    TempoLine lineBefore() const { return {anchorClock, musicalBefore, rateBefore}; }
    // Quarter notes since beat 0 at a clock time (for the beat light, MIDI
    // clock and sync; also without a tempo, at 83.56 BPM).
    double beatsAt(double clockMillis) const {
        return (musicalAt(clockMillis) - beatZero) / (4 * sixteenthMusical());
    }
    // Moves beat 0, and the grid with it, so that beatsAt(clockMillis) is
    // beats (a sync session's beat); the balls stay as they are.
    void setBeatAt(double beats, double clockMillis);
    // Moves musical time from the latest change on by musicalMillis, the
    // balls and the grid with it, so that a sync session's beat is met at that
    // change; up to it, musical time runs as it did. A ball's impacts keep
    // their count, so a shift below half its period neither repeats nor skips one.
    void shiftFromChange(double musicalMillis);

    // Whether new balls snap to the sixteenth-note grid while a tempo is set.
    bool grid = false;
    // A sync session (Link) asks new balls onto its grid whatever grid says;
    // not part of the setting, so it is neither saved nor undone.
    bool sessionGrid = false;
    bool snaps() const { return set && (grid || sessionGrid); }
    // The phase origin (musical ms) of a ball released at musical time
    // releaseMusical whose impacts come every periodMusical: while snapping,
    // moved by at most half a period so that its impacts fall on multiples of
    // the period from beat 0 (sixteenths, for a track of whole steps), the
    // nearest to those it would have made; otherwise the release itself.
    double snapOrigin(double releaseMusical, double periodMusical) const;

private:
    bool set = false;
    double beatsPerMinute = 0;
    // Musical time anchorMusical was at clock time anchorClock, and runs at
    // rate() since; it ran at rateBefore up to then, reaching musicalBefore
    // (anchorMusical but for a shift from the change).
    double anchorClock = 0, anchorMusical = 0, rateBefore = 1, musicalBefore = 0;
    double beatZero = 0;  // musical ms of beat 0; the grid's lines are sixteenths from it
    void reanchor(double clockMillis);
};

// Tap tempo: the median of the last four intervals between taps, once there
// are three taps; a tap more than 2 s after the one before starts afresh.
class TapTempo {
public:
    static constexpr double maxIntervalMillis = 2000;
    // A tap at a time in ms (any steady clock). Returns the tempo the taps
    // give, held to Tempo's range, or 0 while there are fewer than three taps.
    double tap(double millis);
    void forget() { count = 0; }

private:
    static constexpr int kept = 5;  // four intervals
    double taps[kept] = {};
    int count = 0;
};
