#include "ofMidiSender.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t noteOn = 0x90, noteOff = 0x80;
constexpr std::uint8_t clockTick = 0xF8, clockStart = 0xFA, clockStop = 0xFC;
constexpr int ticksPerBeat = 24;

}  // namespace

ofMidiSender::ofMidiSender(const ofMidiMap& map, int rate)
    : map(map), noteFrames(std::uint64_t(std::llround(rate * noteMillis / 1000.0))) {}

void ofMidiSender::setClock(bool on, const ofMidiBeatLine& newLine) {
    if (!(newLine.framesPerBeat > 0)) on = false;
    if (on) {
        waitingLine = newLine;
        waiting = true;
        // Nothing runs yet to be kept up to the line's frame.
        if (!clockOn) inForce = false;
    }
    if (!on && clockOn && started) {
        // Stop goes out at the start of the next block.
        started = false;
        stopDue = true;
    }
    if (!on) waiting = false;
    clockOn = on;
}

void ofMidiSender::adopt(std::uint64_t from) {
    line = waitingLine;
    waiting = false;
    inForce = true;
    // One tick early, since a tick rounds to the nearest frame.
    double beat = line.beat0 + (double(from) - line.frame0) / line.framesPerBeat;
    nextTick = std::int64_t(std::ceil(beat * ticksPerBeat)) - 1;
    while (tickFrame(nextTick) < std::int64_t(from)) ++nextTick;
}

std::uint64_t ofMidiSender::nextTickFrame() {
    if (!inForce) adopt(blockStart);
    if (waiting) {
        const double at = std::max(0.0, std::ceil(waitingLine.frame0));
        if (double(tickFrame(nextTick)) >= at) adopt(std::uint64_t(at));
    }
    // Never before the frame the line took over on, so never negative.
    return std::uint64_t(tickFrame(nextTick));
}

void ofMidiSender::emit(int offset, std::uint8_t size, std::uint8_t b0, std::uint8_t b1,
                        std::uint8_t b2) {
    if (written >= capacity) {
        ++droppedEvents;
        return;
    }
    out[written++] = ofMidiEvent{offset, size, {b0, b1, b2}};
    lastOffset = offset;
}

std::int64_t ofMidiSender::tickFrame(std::int64_t tick) const {
    return std::llround(line.frame0 +
                        (double(tick) / ticksPerBeat - line.beat0) * line.framesPerBeat);
}

void ofMidiSender::begin(std::uint64_t start, int frames, ofMidiEvent* events, int cap) {
    blockStart = start;
    blockFrames = frames;
    out = events;
    capacity = cap;
    written = 0;
    lastOffset = 0;
    if (stopDue) {
        emit(0, 1, clockStop, 0, 0);
        stopDue = false;
    }
    // A line whose frame has passed, or the first one, takes over from this block on.
    if (clockOn && waiting && (!inForce || waitingLine.frame0 <= double(start))) adopt(start);
}

bool ofMidiSender::popDueOff(std::uint64_t until) {
    if (count == 0 || pending[head].offFrame >= until) return false;
    const Pending p = pending[head];
    head = (head + 1) % maxNotes;
    --count;
    std::uint64_t& off = offAt[p.channel][p.note];
    // A retriggered note has ended already; only its latest off counts.
    if (off != p.offFrame) return true;
    off = 0;
    --soundingNotes;
    emit(int(std::max(p.offFrame, blockStart) - blockStart), 3, std::uint8_t(noteOff | p.channel),
         p.note, 0);
    return true;
}

bool ofMidiSender::tickDue(std::uint64_t until) {
    if (!clockOn) return false;
    const std::uint64_t f = nextTickFrame();
    if (f >= until) return false;
    const int offset = int(std::max(f, blockStart) - blockStart);
    // A receiver counts its beats from Start: it goes out on a whole beat of
    // the music, and the ticks before that beat are left out.
    if (!started && nextTick % ticksPerBeat == 0) {
        emit(offset, 1, clockStart, 0, 0);
        started = true;
    }
    if (started) emit(offset, 1, clockTick, 0, 0);
    ++nextTick;
    return true;
}

void ofMidiSender::flushBefore(std::uint64_t until) {
    for (;;) {
        // On one frame a note ends before a tick, so offs go first.
        const std::uint64_t offFrame = count ? pending[head].offFrame : ~std::uint64_t(0);
        const std::uint64_t tick = clockOn ? nextTickFrame() : ~std::uint64_t(0);
        if (offFrame <= tick) {
            if (!popDueOff(until)) return;
        } else if (!tickDue(until)) {
            return;
        }
    }
}

void ofMidiSender::onset(int offset, int tag, float gain) {
    offset = std::clamp(offset, 0, std::max(0, blockFrames - 1));
    const std::uint64_t frame = blockStart + std::uint64_t(offset);
    flushBefore(frame + 1);
    ofMidiNote n;
    if (!map.lookUp(tag, n) || !(gain > 0)) return;
    if (count == maxNotes) {
        ++refused;
        return;
    }
    const int velocity = std::clamp(int(std::lround(std::min(gain, 1.0f) * 127)), 1, 127);
    std::uint64_t& off = offAt[n.channel][n.note];
    if (off != 0) {
        // The same key again while it sounds: end it first so every on has one off.
        emit(offset, 3, std::uint8_t(noteOff | n.channel), n.note, 0);
        --soundingNotes;
    }
    emit(offset, 3, std::uint8_t(noteOn | n.channel), n.note, std::uint8_t(velocity));
    off = frame + noteFrames;
    ++soundingNotes;
    pending[(head + count) % maxNotes] = Pending{off, n.channel, n.note};
    ++count;
}

int ofMidiSender::end() {
    flushBefore(blockStart + std::uint64_t(blockFrames));
    return written;
}

int ofMidiSender::endAllOff(int offset) {
    // Never before what the block has sent already: events stay in frame order.
    offset = std::clamp(offset, lastOffset, std::max(lastOffset, blockFrames - 1));
    flushBefore(blockStart + std::uint64_t(offset) + 1);
    for (; count > 0; --count, head = (head + 1) % maxNotes) {
        const Pending& p = pending[head];
        std::uint64_t& off = offAt[p.channel][p.note];
        if (off != p.offFrame) continue;
        off = 0;
        --soundingNotes;
        emit(offset, 3, std::uint8_t(noteOff | p.channel), p.note, 0);
    }
    if (clockOn && started) emit(offset, 1, clockStop, 0, 0);
    clockOn = started = false;
    return written;
}

int ofMidiSender::sounding() const {
    return soundingNotes;
}

std::uint64_t ofMidiSender::dropped() const {
    return droppedEvents;
}

std::uint64_t ofMidiSender::notesRefused() const {
    return refused;
}
