// The main thread's side of the mixer: voice records and the requests that
// start, stop and withdraw voices. A voice is reached through its slot, so a
// stop or cancel costs the same however many voices sound.
#include <algorithm>

#include "ofLog.h"
#include "ofSoundMixerState.h"
#include "ofSoundPitched.h"
#include "ofSoundVoice.h"

namespace ofsound {

namespace {

// Logs the first of a run of dropped requests, not every one.
void refuse(Mixer& m, const char* what) {
    if (m.refused++ == 0 || m.refused % 1000 == 0) {
        ofLogWarning() << "sound: " << what << " (" << m.refused << " so far)";
    }
}

bool stopping(const Record& r) {
    return r.cancelled || r.stopFrame != ofSoundNever;
}

void sendStop(Mixer& m, Record& r, std::uint64_t frame) {
    if (r.stopFrame <= frame) return;
    Command c{Command::Stop, r.id, frame, {}};
    if (send(m, c)) {
        r.stopFrame = frame;
    } else {
        refuse(m, "a stop request was dropped, the audio device does not keep up");
    }
}

// The record of a voice that is still known, or null.
Record* recordOf(Mixer& m, std::uint64_t handle) {
    const std::uint32_t slot = slotOf(handle);
    if (handle == 0 || slot >= playerSlots) return nullptr;
    Record& r = m.records[slot];
    return r.id == handle ? &r : nullptr;
}

void cancelOne(Mixer& m, Record& r, std::uint64_t fromFrame) {
    if (r.id == 0 || r.cancelled) return;
    bool waiting = r.startFrame != ofSoundAtOnce && r.startFrame >= fromFrame;
    bool stopLater = r.stopFrame != ofSoundNever && r.stopFrame >= fromFrame;
    if (!waiting && !stopLater) return;
    if (!send(m, Command{Command::Cancel, r.id, fromFrame, {}})) {
        refuse(m, "a cancel request was dropped, the audio device does not keep up");
        return;
    }
    if (waiting) {
        r.cancelled = true;
    } else {
        r.stopFrame = ofSoundNever;
    }
}

void logDropped(Mixer& m) {
    std::uint64_t dropped = m.voicesDropped.load(std::memory_order_relaxed) +
                            m.impactsRefused.load(std::memory_order_relaxed);
    if (dropped == m.lastDropped) return;
    ofLogWarning() << "sound: " << (dropped - m.lastDropped)
                   << " voices found every place taken and were not played (" << dropped
                   << " so far)";
    m.lastDropped = dropped;
}

}  // namespace

bool send(Mixer& m, const Command& c) {
    if (!m.commands.push(c)) return false;
    // Without a device the main thread is the rendering side: applying at once
    // keeps the queue short however long nothing is rendered.
    if (!deviceOpen(m)) applyWaiting(m);
    return true;
}

void reap(Mixer& m) {
    std::uint64_t id;
    while (m.finished.pop(id)) {
        Record* r = recordOf(m, id);
        if (!r) continue;
        *r = Record{};
        m.freeRecords.push_back(slotOf(id));
    }
    std::uint32_t slot;
    while (m.sourcesGone.pop(slot)) {
        SourceRecord& s = m.sourceRecords[slot];
        s.inUse = false;
        s.sounds.clear();
        s.name.clear();
        m.freeSources.push_back(slot);
    }
    logDropped(m);
}

}  // namespace ofsound

using namespace ofsound;

std::uint64_t ofSoundStartVoice(const ofSoundVoiceRequest& q) {
    Mixer& m = mixer();
    if (!q.buffer) return 0;
    reap(m);
    if (m.freeRecords.empty()) {
        refuse(m, "too many voices at once; a voice was not started");
        return 0;
    }
    const int outRate = m.outRate.load();
    // Made here, before the request goes, when this speed is new.
    std::shared_ptr<const ofSoundBuffer> sound = ofSoundPitched(q.buffer, q.speed, outRate);
    if (!sound) {
        refuse(m, "a voice's speed is not a positive number; the voice was not started");
        return 0;
    }
    const std::uint32_t slot = m.freeRecords.back();
    Record& r = m.records[slot];
    const std::uint32_t generation = ++m.recordGeneration[slot];
    ofSoundMixVoice v{};
    v.id = makeHandle(slot, generation);
    v.source = -1;
    v.data = sound->data();
    v.channels = sound->channels;
    v.endPos = std::uint64_t(sound->frames);
    v.gain = q.gain;
    v.rampLeft = -1;
    v.rampFrames = std::max(1, int(outRate * ofSoundStopRampMillis / 1000.0f + 0.5f));
    v.startFrame = q.startFrame;
    v.stopFrame = ofSoundNever;
    // Filled in before the request goes: without a device it is applied at
    // once and may already be reported finished.
    r = Record{v.id,   ++m.serial, q.playerId,   q.name,       std::move(sound),
               q.gain, q.speed,    q.startFrame, ofSoundNever, false};
    m.freeRecords.pop_back();
    if (!send(m, Command{Command::Start, v.id, 0, v})) {
        r = Record{};
        m.freeRecords.push_back(slot);
        refuse(m, "a start request was dropped, the audio device does not keep up");
        return 0;
    }
    ++m.started;
    return v.id;
}

void ofSoundStopVoice(std::uint64_t voiceId, std::uint64_t atFrame) {
    Mixer& m = mixer();
    reap(m);
    if (Record* r = recordOf(m, voiceId)) sendStop(m, *r, atFrame);
}

void ofSoundStopPlayerVoices(unsigned long long playerId, std::uint64_t atFrame) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.id == 0 || r.playerId != playerId) continue;
        // A stop at a frame ends only the voices that begin before it.
        if (atFrame == ofSoundAtOnce || r.startFrame < atFrame) sendStop(m, r, atFrame);
    }
}

void ofSoundCancelPlayerVoices(unsigned long long playerId, std::uint64_t fromFrame) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.playerId == playerId) cancelOne(m, r, fromFrame);
    }
}

bool ofSoundPlayerSounding(unsigned long long playerId) {
    Mixer& m = mixer();
    reap(m);
    return std::any_of(m.records.begin(), m.records.end(), [&](const Record& r) {
        return r.id != 0 && r.playerId == playerId && !stopping(r);
    });
}

void ofSoundCancelScheduled() {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) cancelOne(m, r, ofSoundAtOnce);
    for (std::uint32_t slot = 0; slot < maxSources; ++slot) {
        SourceRecord& s = m.sourceRecords[slot];
        if (!s.inUse || s.removed) continue;
        if (send(m, Command{Command::SourceRemove, makeHandle(slot, s.generation), 0, {}})) {
            s.removed = true;
        } else {
            refuse(m, "a source's end was dropped, the audio device does not keep up");
        }
    }
}
