// Periodic sources on both sides of the mixer: the main thread's records and
// requests, and the rendering side's scheduler, which starts every impact of
// a block on its frame. O(sources) per block, nothing searched.
#include "ofSoundSchedule.h"

#include <algorithm>
#include <cmath>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofSoundClock.h"
#include "ofSoundMixerState.h"
#include "ofSoundPitched.h"
#include "ofSoundPlayer.h"
#include "ofSoundVoice.h"

namespace ofsound {

namespace {

std::int64_t frameOf(double origin, double period, std::int64_t k) {
    return std::int64_t(std::floor(origin + (double(k) + 0.5) * period + 0.5));
}

// The first impact on the line that begins on or after frame.
std::int64_t firstIndex(double origin, double period, std::int64_t frame) {
    std::int64_t k = std::int64_t(std::ceil((double(frame) - origin) / period - 0.5));
    while (frameOf(origin, period, k - 1) >= frame) --k;
    while (frameOf(origin, period, k) < frame) ++k;
    return k;
}

void unschedule(Mixer& m, Source& s) {
    const std::uint32_t i = s.activeIndex;
    m.activeSources[i] = m.activeSources.back();
    m.sources[m.activeSources[i]].activeIndex = i;
    m.activeSources.pop_back();
    s.scheduled = false;
}

void freeIfDone(Mixer& m, std::uint32_t slot) {
    Source& s = m.sources[slot];
    if (s.handle == 0 || s.scheduled || s.liveVoices > 0) return;
    s.handle = 0;
    // Cannot fail: the queue holds every slot.
    m.sourcesGone.push(slot);
}

// The earliest waiting change of line takes over.
void retime(Source& s) {
    const Source::Retime r = s.retimes[0];
    std::copy(s.retimes + 1, s.retimes + s.retimeCount, s.retimes);
    --s.retimeCount;
    s.origin = r.origin;
    s.period = r.period;
    s.next = std::max(s.next, firstIndex(s.origin, s.period, r.frame));
    s.nextFrame = frameOf(s.origin, s.period, s.next);
}

// A newer change replaces those waiting from its frame on; one that comes
// when the queue is full replaces the latest.
void queueRetime(Source& s, const Source::Retime& r) {
    while (s.retimeCount > 0 && s.retimes[s.retimeCount - 1].frame >= r.frame) --s.retimeCount;
    if (s.retimeCount == Source::maxRetimes) --s.retimeCount;
    s.retimes[s.retimeCount++] = r;
}

// Held until the limiter lets the impact's frame out (ofSoundBlockOnsets).
void addOnset(Mixer& m, std::uint64_t frame, int tag, float gain) {
    if (m.pendingCount >= m.pending.size()) return;
    m.pending[m.pendingCount++] = PendingOnset{frame, tag, gain};
}

// Starts one impact on its frame; it ends the voice of the impact before.
void startImpact(Mixer& m, std::uint32_t slot, std::uint64_t frame) {
    Source& s = m.sources[slot];
    if (ofSoundMixVoice* last = findVoice(m, s.lastVoice)) {
        if (last->rampLeft < 0) last->stopFrame = std::min(last->stopFrame, frame);
    }
    s.lastVoice = 0;
    // A silent impact needs no voice: there is nothing to hear or to report.
    if (s.sound.gain <= 0.0f) return;
    if (m.freeImpactSlots.empty() || m.voices.size() >= maxVoices) {
        m.impactsRefused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const std::uint32_t voiceSlot = m.freeImpactSlots.back();
    m.freeImpactSlots.pop_back();
    ofSoundMixVoice v = s.sound;
    v.id = makeHandle(voiceSlot, ++m.impactGeneration[voiceSlot - playerSlots]);
    v.source = std::int32_t(slot);
    v.pos = 0;
    v.gainStep = 0;
    v.rampLeft = -1;
    v.startFrame = frame;
    v.stopFrame = ofSoundNever;
    addVoice(m, v);
    ++s.liveVoices;
    s.lastVoice = v.id;
    m.impactsStarted.fetch_add(1, std::memory_order_relaxed);
    addOnset(m, frame, s.tag, v.gain);
}

}  // namespace

void applySource(Mixer& m, const Command& c) {
    const std::uint32_t slot = slotOf(c.id);
    if (slot >= maxSources) return;
    Source& s = m.sources[slot];
    const std::uint64_t next = m.mixedTo.load(std::memory_order_relaxed);
    const std::uint64_t from = std::max(c.frame, next);
    if (c.kind == Command::SourceAdd) {
        s = Source{};
        s.handle = c.id;
        s.origin = c.origin;
        s.period = c.period;
        s.next = firstIndex(s.origin, s.period, std::int64_t(from));
        s.nextFrame = frameOf(s.origin, s.period, s.next);
        s.sound = c.voice;
        s.tag = c.tag;
        s.scheduled = true;
        s.activeIndex = std::uint32_t(m.activeSources.size());
        m.activeSources.push_back(slot);
        return;
    }
    if (s.handle != c.id || !s.scheduled) return;
    switch (c.kind) {
        case Command::SourceRetime:
            queueRetime(s, {c.origin, c.period, std::int64_t(from)});
            break;
        case Command::SourceSound:
            s.sound.gain = c.voice.gain;
            s.sound.data = c.voice.data;
            s.sound.channels = c.voice.channels;
            s.sound.endPos = c.voice.endPos;
            break;
        case Command::SourceRemove:
            s.endFrame = std::min(s.endFrame, from);
            break;
        default:
            break;
    }
}

void sourceVoiceEnded(Mixer& m, std::int32_t source) {
    if (source < 0) return;
    Source& s = m.sources[std::size_t(source)];
    --s.liveVoices;
    freeIfDone(m, std::uint32_t(source));
}

double sourcesLevel(const Mixer& m) {
    double sum = 0;
    for (const std::uint32_t slot : m.activeSources) {
        const double g = m.sources[slot].sound.gain;
        sum += g * g;
    }
    return std::sqrt(sum);
}

void scheduleImpacts(Mixer& m, std::uint64_t from, std::uint64_t to) {
    const std::int64_t end = std::int64_t(to);
    const std::size_t first = m.pendingCount;
    for (std::size_t i = 0; i < m.activeSources.size();) {
        const std::uint32_t slot = m.activeSources[i];
        Source& s = m.sources[slot];
        for (;;) {
            if (s.retimeCount > 0 && s.retimes[0].frame < end &&
                s.nextFrame >= s.retimes[0].frame) {
                retime(s);
                continue;
            }
            if (s.nextFrame >= end || std::uint64_t(s.nextFrame) >= s.endFrame) break;
            // Never before the block: a line that keeps its phase only
            // rounds onto the frame before it.
            std::uint64_t at =
                std::uint64_t(std::max<std::int64_t>(s.nextFrame, std::int64_t(from)));
            startImpact(m, slot, at);
            ++s.next;
            s.nextFrame = frameOf(s.origin, s.period, s.next);
        }
        if (s.endFrame <= to) {
            unschedule(m, s);
            freeIfDone(m, slot);
            continue;  // the last active source took this place
        }
        ++i;
    }
    // In frame order, by insertion: the list is short and mostly sorted, and
    // the impacts of earlier pieces all come before these.
    for (std::size_t i = first + 1; i < m.pendingCount; ++i) {
        PendingOnset o = m.pending[i];
        std::size_t j = i;
        for (; j > first && m.pending[j - 1].frame > o.frame; --j) m.pending[j] = m.pending[j - 1];
        m.pending[j] = o;
    }
}

}  // namespace ofsound

using namespace ofsound;

namespace {

// The copy an impact at this speed plays, held by the source's record from
// now until the source is gone; it goes into v.
void useSound(SourceRecord& r, const std::shared_ptr<const ofSoundBuffer>& buffer, float speed,
              int outRate, ofSoundMixVoice& v) {
    std::shared_ptr<const ofSoundBuffer> sound = ofSoundPitched(buffer, speed, outRate);
    v.data = sound->data();
    v.channels = sound->channels;
    v.endPos = std::uint64_t(sound->frames);
    if (std::find(r.sounds.begin(), r.sounds.end(), sound) == r.sounds.end()) {
        r.sounds.push_back(std::move(sound));
    }
}

bool goodLine(double origin, double period) {
    return std::isfinite(origin) && std::isfinite(period) && period >= 1.0 &&
           std::fabs(origin) < 1e15;
}

void refuseSource(const char* why) {
    ofLogWarningRepeated(why) << "sound: " << why << "; the source stays silent";
}

}  // namespace

ofSoundSource::~ofSoundSource() {
    stop();
}

bool ofSoundSource::load(const std::string& fileName) {
    stop();
    buffer = ofSoundLoadBuffer(ofToDataPath(fileName));
    name = buffer ? fileName : std::string();
    return buffer != nullptr;
}

void ofSoundSource::unload() {
    stop();
    buffer.reset();
    name.clear();
}

void ofSoundSource::setTag(int t) {
    tag = t;
}

void ofSoundSource::setSound(float g, float s) {
    // Told once for a value held frame after frame, not at every call.
    if (g == askedGain && s == askedSpeed) return;
    askedGain = g;
    askedSpeed = s;
    if (!std::isfinite(g) || g < 0.0f) {
        ofLogWarningRepeated("sound: source gain not a gain")
            << "sound: gain " << g << " is not a gain; using 0";
        g = 0.0f;
    }
    if (!std::isfinite(s) || s < 1.0f / 64.0f || s > 64.0f) {
        float kept = std::isfinite(s) ? std::clamp(s, 1.0f / 64.0f, 64.0f) : 1.0f;
        ofLogWarningRepeated("sound: source speed out of range")
            << "sound: speed " << s << " is out of range; using " << kept;
        s = kept;
    }
    if (g == gain && s == speed) return;
    gain = g;
    speed = s;
    if (!handle) return;
    Mixer& m = mixer();
    Command c{Command::SourceSound, handle, 0, {}};
    c.voice.gain = gain;
    SourceRecord& r = m.sourceRecords[slotOf(handle)];
    useSound(r, buffer, speed, m.outRate.load(), c.voice);
    r.gain = gain;
    r.speed = speed;
    if (!send(m, c))
        refuseSource("a source's new sound was dropped, the audio device does not keep up");
}

bool ofSoundSource::start(double o, double p, std::uint64_t fromFrame) {
    stop(fromFrame);
    if (!buffer) return false;
    if (!goodLine(o, p)) {
        refuseSource("a source's line is not finite or its period under one frame");
        return false;
    }
    Mixer& m = mixer();
    reap(m);
    if (m.freeSources.empty()) {
        refuseSource("too many sources at once");
        return false;
    }
    const std::uint32_t slot = m.freeSources.back();
    SourceRecord& r = m.sourceRecords[slot];
    const std::uint64_t h = makeHandle(slot, ++r.generation);
    const int outRate = m.outRate.load();
    Command c{Command::SourceAdd, h, fromFrame, {}};
    c.voice.source = std::int32_t(slot);
    r.sounds.clear();
    useSound(r, buffer, speed, outRate, c.voice);
    c.voice.gain = gain;
    c.voice.rampLeft = -1;
    c.voice.rampFrames = std::max(1, int(outRate * ofSoundStopRampMillis / 1000.0f + 0.5f));
    c.voice.stopFrame = ofSoundNever;
    c.origin = o;
    c.period = p;
    c.tag = tag;
    // Filled in before the request goes: without a device it is applied at once.
    r.inUse = true;
    r.removed = false;
    r.serial = ++m.serial;
    r.name = name;
    r.gain = gain;
    r.speed = speed;
    r.origin = o;
    r.period = p;
    r.tag = tag;
    m.freeSources.pop_back();
    if (!send(m, c)) {
        r.inUse = false;
        r.sounds.clear();
        m.freeSources.push_back(slot);
        refuseSource("a source was dropped, the audio device does not keep up");
        return false;
    }
    handle = h;
    origin = o;
    period = p;
    return true;
}

void ofSoundSource::retime(double o, double p, std::uint64_t fromFrame) {
    if (!handle) return;
    if (!goodLine(o, p)) {
        refuseSource("a source's line is not finite or its period under one frame");
        return;
    }
    Mixer& m = mixer();
    Command c{Command::SourceRetime, handle, fromFrame, {}};
    c.origin = o;
    c.period = p;
    if (!send(m, c)) {
        refuseSource("a source's new line was dropped, the audio device does not keep up");
        return;
    }
    SourceRecord& r = m.sourceRecords[slotOf(handle)];
    r.origin = origin = o;
    r.period = period = p;
}

void ofSoundSource::stop(std::uint64_t fromFrame) {
    if (!handle) return;
    Mixer& m = mixer();
    // A remove that cannot be sent would leave a source sounding for ever:
    // the queue is emptied every block, so waiting for room ends soon.
    const Command c{Command::SourceRemove, handle, fromFrame, {}};
    bool sent = send(m, c);
    if (!sent && ofSoundClockWaitForRequests(1000)) sent = send(m, c);
    if (!sent)
        ofLogError()
            << "sound: a source could not be stopped, the audio device does not take requests";
    SourceRecord& r = m.sourceRecords[slotOf(handle)];
    if (r.inUse && makeHandle(slotOf(handle), r.generation) == handle) r.removed = true;
    handle = 0;
}

std::vector<ofSoundSourceInfo> ofSoundGetSources() {
    Mixer& m = mixer();
    reap(m);
    std::vector<const SourceRecord*> live;
    for (const SourceRecord& r : m.sourceRecords) {
        if (r.inUse && !r.removed) live.push_back(&r);
    }
    std::sort(live.begin(), live.end(),
              [](const SourceRecord* a, const SourceRecord* b) { return a->serial < b->serial; });
    std::vector<ofSoundSourceInfo> out;
    for (const SourceRecord* r : live) {
        out.push_back(ofSoundSourceInfo{r->name, r->gain, r->speed, r->origin, r->period, r->tag});
    }
    return out;
}

std::uint64_t ofSoundGetImpactsStarted() {
    return mixer().impactsStarted.load();
}
