#include "ofMidiFile.h"

#include <algorithm>
#include <cmath>

namespace {

void putBE(std::string& s, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

void putVarLen(std::string& s, std::uint64_t v) {
    // Four bytes at most, as the format allows: putGap splits longer gaps.
    char buf[4];
    int n = 0;
    buf[n++] = char(v & 0x7F);
    while ((v >>= 7) && n < 4) buf[n++] = char(0x80 | (v & 0x7F));
    while (n) s.push_back(buf[--n]);
}

std::uint32_t getBE(const std::string& s, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | std::uint8_t(s[at + i]);
    return v;
}

bool getVarLen(const std::string& s, std::size_t& at, std::size_t end, std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const std::uint8_t b = std::uint8_t(s[at++]);
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

constexpr std::uint64_t maxDelta = 0x0FFFFFFF;  // four bytes of variable length

// A gap too long for one delta goes out as empty text events in between.
void putGap(std::string& track, std::uint64_t& delta) {
    while (delta > maxDelta) {
        putVarLen(track, maxDelta);
        track += "\xFF\x01";
        track.push_back(0);
        delta -= maxDelta;
    }
}

}  // namespace

ofMidiFile::ofMidiFile(int rate, double bpm) {
    microsPerQuarter = int(std::lround(60e6 / std::clamp(bpm, 20.0, 300.0)));
    // The frames of a quarter as the file's tempo has it; the halvings keep
    // the division a whole number of ticks within the format's 15 bits.
    double ticks = double(microsPerQuarter) * rate / 1e6;
    while (ticks > 0x7FFF) ticks /= 2;
    ticksPerQuarter = int(std::lround(ticks));
    ticksPerFrame = double(ticksPerQuarter) * 1e6 / (double(microsPerQuarter) * rate);
}

// From the frame itself, never summed from deltas, so no rounding adds up.
std::uint64_t ofMidiFile::tickOf(std::uint64_t frame) const {
    return std::uint64_t(std::llround(double(frame) * ticksPerFrame));
}

void ofMidiFile::add(std::uint64_t start, const ofMidiEvent* events, int count) {
    for (int i = 0; i < count; ++i) {
        const ofMidiEvent& e = events[i];
        items.push_back(
            Item{start + std::uint64_t(e.offset), e.size, {e.bytes[0], e.bytes[1], e.bytes[2]}});
    }
}

std::size_t ofMidiFile::size() const {
    return items.size();
}

std::string ofMidiFile::bytes(std::uint64_t endFrame) const {
    std::string track;
    putVarLen(track, 0);
    track += "\xFF\x51\x03";
    putBE(track, std::uint32_t(microsPerQuarter), 3);
    std::uint64_t at = 0;
    for (const Item& e : items) {
        const std::uint64_t tick = tickOf(e.frame);
        std::uint64_t delta = tick - std::min(at, tick);
        putGap(track, delta);
        putVarLen(track, delta);
        track.append(reinterpret_cast<const char*>(e.bytes), e.size);
        at = std::max(at, tick);
    }
    const std::uint64_t endTick = tickOf(endFrame);
    std::uint64_t delta = endTick > at ? endTick - at : 0;
    putGap(track, delta);
    putVarLen(track, delta);
    track += "\xFF\x2F";
    track.push_back(0);

    std::string out = "MThd";
    putBE(out, 6, 4);
    putBE(out, 0, 2);  // format 0
    putBE(out, 1, 2);  // one track
    putBE(out, std::uint32_t(ticksPerQuarter), 2);
    out += "MTrk";
    putBE(out, std::uint32_t(track.size()), 4);
    return out + track;
}

bool ofMidiFile::parse(const std::string& s, std::vector<Stamped>& out, int& tpq, int& upq) {
    out.clear();
    tpq = upq = 0;
    if (s.size() < 22 || s.compare(0, 4, "MThd") != 0 || getBE(s, 4, 4) != 6 ||
        getBE(s, 8, 2) != 0 || getBE(s, 10, 2) != 1 || s.compare(14, 4, "MTrk") != 0) {
        return false;
    }
    tpq = int(getBE(s, 12, 2));
    const std::size_t end = 22 + std::size_t(getBE(s, 18, 4));
    if (end != s.size() || tpq == 0 || tpq > 0x7FFF) return false;
    std::size_t at = 22;
    std::uint64_t tick = 0;
    while (at < end) {
        std::uint64_t delta;
        if (!getVarLen(s, at, end, delta) || at >= end) return false;
        tick += delta;
        const std::uint8_t status = std::uint8_t(s[at]);
        if (status == 0xFF) {
            if (at + 2 >= end) return false;
            const std::uint8_t type = std::uint8_t(s[at + 1]), len = std::uint8_t(s[at + 2]);
            if (at + 3 + len > end) return false;
            if (type == 0x51 && len == 3) upq = int(getBE(s, at + 3, 3));
            at += 3 + len;
            if (type == 0x2F) return at == end && upq > 0;
            continue;
        }
        // Channel messages (two data bytes, or one for program and pressure)
        // and single-byte real-time ones; running status is not written here.
        int n = status >= 0xF8 ? 1 : (status & 0xE0) == 0xC0 ? 2 : status >= 0x80 ? 3 : 0;
        if (n == 0 || at + std::size_t(n) > end) return false;
        out.push_back(Stamped{
            tick, std::vector<std::uint8_t>(s.begin() + long(at), s.begin() + long(at) + n)});
        at += std::size_t(n);
    }
    return false;
}
