#include "ofLink.h"

#include <ableton/discovery/NetworkByteStreamSerializable.hpp>
#include <ableton/link/Beats.hpp>
#include <ableton/link/Tempo.hpp>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <tuple>

// What a peer says of its session's timeline is checked as it is read, before
// Link's arithmetic sees it: a beat or time origin beyond 2^52 microbeats or
// microseconds (over a century at any tempo, which no session reaches), or a
// tempo of no time a beat, would overflow it (a beat origin of 2^62 does, and
// as the larger origin would even be adopted). Such a message is ignored as
// Link ignores any it cannot read; Link reads every timeline through this,
// which must come before Link's headers.
namespace ableton {
namespace discovery {
template <>
struct Deserialize<std::tuple<link::Tempo, link::Beats, std::chrono::microseconds>> {
    template <typename It>
    static std::pair<std::tuple<link::Tempo, link::Beats, std::chrono::microseconds>, It>
    fromNetworkByteStream(It begin, It end) {
        auto tempo = Deserialize<std::chrono::microseconds>::fromNetworkByteStream(begin, end);
        auto beats = Deserialize<link::Beats>::fromNetworkByteStream(tempo.second, end);
        auto time = Deserialize<std::chrono::microseconds>::fromNetworkByteStream(beats.second, end);
        const std::int64_t limit = std::int64_t(1) << 52;
        auto within = [limit](std::int64_t v) { return v >= -limit && v <= limit; };
        if (tempo.first.count() <= 0 || !within(tempo.first.count()) ||
            !within(beats.first.microBeats()) || !within(time.first.count())) {
            throw std::range_error("timeline out of range");
        }
        return std::make_pair(std::make_tuple(link::Tempo(tempo.first), beats.first, time.first),
                              time.second);
    }
};
}  // namespace discovery
}  // namespace ableton

#include <ableton/Link.hpp>

#include "ofAppState.h"

struct ofLink::Impl {
    explicit Impl(double bpm) : link(bpm) {}
    ableton::Link link;

    // Link's clock minus the program clock, in microseconds, read back to back.
    double offsetMicros() const {
        const double linkMicros = double(link.clock().micros().count());
        return linkMicros - ofGetElapsedTimeMillisPrecise() * 1000.0;
    }
    std::chrono::microseconds toLink(double millis) const {
        return std::chrono::microseconds(std::llround(millis * 1000.0 + offsetMicros()));
    }
};

ofLink::ofLink(double bpm) : impl(std::make_unique<Impl>(bpm)) {}

ofLink::~ofLink() {
    impl->link.enable(false);
}

void ofLink::enable(bool on) {
    impl->link.enable(on);
}

bool ofLink::isEnabled() const {
    return impl->link.isEnabled();
}

std::size_t ofLink::numPeers() const {
    return impl->link.numPeers();
}

double ofLink::tempo() const {
    return impl->link.captureAppSessionState().tempo();
}

void ofLink::setTempo(double bpm) {
    auto state = impl->link.captureAppSessionState();
    state.setTempo(bpm, impl->link.clock().micros());
    impl->link.commitAppSessionState(state);
}

double ofLink::beatAtMillis(double millis, double quantum) const {
    return impl->link.captureAppSessionState().beatAtTime(impl->toLink(millis), quantum);
}

double ofLink::millisAtBeat(double beat, double quantum) const {
    const auto micros = impl->link.captureAppSessionState().timeAtBeat(beat, quantum);
    return (double(micros.count()) - impl->offsetMicros()) / 1000.0;
}
