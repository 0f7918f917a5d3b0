#pragma once
// Turns the impacts of each rendered block into MIDI events on the same frames:
// a note-on per impact and its note-off noteMillis later, and the MIDI clock
// (24 ticks a beat, Start before the first tick, Stop at the end). Used by the
// audio thread (or the offline renderer's): it holds fixed storage, never
// allocates, locks or searches, and every call costs a bounded amount.
//
// Per block:  begin(start, frames, out, capacity);
//             onset(offset, tag, gain) for each impact, in frame order;
//             count = end();   // out[0..count) in frame order
#include <cstdint>

#include "ofMidiMap.h"

struct ofMidiEvent {
    int offset;         // frame within the block
    std::uint8_t size;  // 1 or 3 bytes
    std::uint8_t bytes[3];
};

// The beat line of the music: beat `beat0` sounds on stream frame `frame0`,
// and beats follow every framesPerBeat frames.
struct ofMidiBeatLine {
    double frame0 = 0;
    double beat0 = 0;
    double framesPerBeat = 24000;  // 120 beats a minute at 48 kHz
};

class ofMidiSender {
public:
    static constexpr double noteMillis = 100;  // how long each note is held
    static constexpr int maxNotes = 4096;      // note-offs waiting at once

    // map must outlive the sender; rate: frames per second of the stream.
    ofMidiSender(const ofMidiMap& map, int rate);

    // The clock follows this line from its frame0 on (from the next block when
    // that has passed, or at once while the clock does not run yet); off by
    // default. Start goes out on the first whole beat, the tick before it.
    void setClock(bool on, const ofMidiBeatLine& line);

    void begin(std::uint64_t start, int frames, ofMidiEvent* out, int capacity);
    // An impact at a frame of the block: a note for its sample (none for a
    // negative tag or a silent impact), velocity from its gain (0..1).
    void onset(int offset, int tag, float gain);
    // Note-offs and ticks due up to the block's end; the number of events.
    int end();
    // Within a block instead of end(): every sounding note's off and, if the
    // clock runs, Stop, all on the given frame (or the last one that already
    // has an event); nothing sounds afterwards.
    int endAllOff(int offset);

    int sounding() const;                // notes on and not yet off
    std::uint64_t dropped() const;       // events that found the block full
    std::uint64_t notesRefused() const;  // notes left out with every note-off slot taken

private:
    struct Pending {
        std::uint64_t offFrame;
        std::uint8_t channel, note;
    };
    void emit(int offset, std::uint8_t size, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    // Everything due before stream frame `until` (offs before ticks on one frame).
    void flushBefore(std::uint64_t until);
    bool popDueOff(std::uint64_t until);
    bool tickDue(std::uint64_t until);
    std::int64_t tickFrame(std::int64_t tick) const;  // the stream frame nearest the tick
    // The next tick's frame, on the waiting line once the running one reaches it.
    std::uint64_t nextTickFrame();
    // Takes the waiting line, its first tick on or after stream frame `from`.
    void adopt(std::uint64_t from);

    const ofMidiMap& map;
    std::uint64_t noteFrames;
    // Note-offs in the order they fall due (every note lasts as long), as a ring.
    Pending pending[maxNotes];
    int head = 0, count = 0;
    // The frame on which each channel's note ends; 0 when it does not sound.
    // A queued off whose frame differs was made void by a retrigger.
    std::uint64_t offAt[16][128] = {};
    int soundingNotes = 0;

    bool clockOn = false, started = false, stopDue = false;
    ofMidiBeatLine line;
    bool inForce = false;        // `line` places the ticks
    bool waiting = false;        // a line handed over and not yet in force
    ofMidiBeatLine waitingLine;  // from its frame0 on
    std::int64_t nextTick = 0;   // index of the next tick: beat * 24

    std::uint64_t blockStart = 0;
    int blockFrames = 0;
    ofMidiEvent* out = nullptr;
    int capacity = 0, written = 0, lastOffset = 0;
    std::uint64_t droppedEvents = 0, refused = 0;
};
