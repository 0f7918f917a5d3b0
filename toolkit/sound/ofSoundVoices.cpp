// The main thread's side of the mixer: voice records and the requests that
// start, stop and withdraw voices.
#include <algorithm>

#include "ofLog.h"
#include "ofSoundMixerState.h"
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

// Withdraws, for the voices `which` picks, what has not happened at fromFrame.
template <typename Which>
void cancelVoices(Mixer& m, std::uint64_t fromFrame, Which which) {
    reap(m);
    for (Record& r : m.records) {
        if (!which(r) || r.cancelled) continue;
        bool waiting = r.startFrame != ofSoundAtOnce && r.startFrame >= fromFrame;
        bool stopLater = r.stopFrame != ofSoundNever && r.stopFrame >= fromFrame;
        if (!waiting && !stopLater) continue;
        if (!send(m, Command{Command::Cancel, r.id, fromFrame, {}})) {
            refuse(m, "a cancel request was dropped, the audio device does not keep up");
            continue;
        }
        if (waiting) {
            r.cancelled = true;
        } else {
            r.stopFrame = ofSoundNever;
        }
    }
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
    m.reaped.clear();
    while (m.finished.pop(id)) m.reaped.push_back(id);
    if (m.reaped.empty()) return;
    std::sort(m.reaped.begin(), m.reaped.end());
    auto gone = [&](const Record& r) {
        return std::binary_search(m.reaped.begin(), m.reaped.end(), r.id);
    };
    m.records.erase(std::remove_if(m.records.begin(), m.records.end(), gone), m.records.end());
}

}  // namespace ofsound

using namespace ofsound;

std::uint64_t ofSoundStartVoice(const ofSoundVoiceRequest& q) {
    Mixer& m = mixer();
    if (!q.buffer) return 0;
    reap(m);
    if (m.records.size() >= maxRecords) {
        refuse(m, "too many voices at once; a voice was not started");
        return 0;
    }
    const int outRate = m.outRate.load();
    ofSoundMixVoice v{};
    v.id = m.nextId;
    v.data = q.buffer->data();
    v.channels = q.buffer->channels;
    v.endPos = std::uint64_t(q.buffer->frames) << 32;
    double step = double(q.buffer->sampleRate) * q.speed / outRate * 4294967296.0;
    v.step = std::max<std::uint64_t>(1, std::uint64_t(step + 0.5));
    v.gain = q.gain;
    v.rampLeft = -1;
    v.rampFrames = std::max(1, int(outRate * ofSoundStopRampMillis / 1000.0f + 0.5f));
    v.startFrame = q.startFrame;
    v.stopFrame = ofSoundNever;
    if (!send(m, Command{Command::Start, v.id, 0, v})) {
        refuse(m, "a start request was dropped, the audio device does not keep up");
        return 0;
    }
    std::uint64_t id = m.nextId++;
    ++m.started;
    m.records.push_back(Record{id, q.playerId, q.name, q.buffer, q.gain, q.speed, q.startFrame,
                               ofSoundNever, false});
    return id;
}

void ofSoundStopVoice(std::uint64_t voiceId, std::uint64_t atFrame) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.id == voiceId) return sendStop(m, r, atFrame);
    }
}

void ofSoundStopPlayerVoices(unsigned long long playerId, std::uint64_t atFrame) {
    Mixer& m = mixer();
    reap(m);
    for (Record& r : m.records) {
        if (r.playerId != playerId) continue;
        // A stop at a frame ends only the voices that begin before it.
        if (atFrame == ofSoundAtOnce || r.startFrame < atFrame) sendStop(m, r, atFrame);
    }
}

void ofSoundCancelPlayerVoices(unsigned long long playerId, std::uint64_t fromFrame) {
    cancelVoices(mixer(), fromFrame, [&](const Record& r) { return r.playerId == playerId; });
}

void ofSoundCancelScheduled() {
    cancelVoices(mixer(), ofSoundAtOnce, [](const Record&) { return true; });
}

bool ofSoundPlayerSounding(unsigned long long playerId) {
    Mixer& m = mixer();
    reap(m);
    return std::any_of(m.records.begin(), m.records.end(),
                       [&](const Record& r) { return r.playerId == playerId && !stopping(r); });
}
