#include "ofLink.h"

#include <ableton/Link.hpp>
#include <chrono>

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
