#pragma once
// A peer of an Ableton Link session: a tempo and a beat grid shared with other
// programs on the local network. Off until enabled, since an enabled peer
// sends multicast on every network interface. Times are the program clock's
// milliseconds (ofGetElapsedTimeMillisPrecise); the mapping to Link's own
// clock is taken afresh at every call. Main thread.
#include <cstddef>
#include <memory>

class ofLink {
public:
    explicit ofLink(double bpm = 120);
    ~ofLink();
    ofLink(const ofLink&) = delete;
    ofLink& operator=(const ofLink&) = delete;

    void enable(bool on);
    bool isEnabled() const;
    std::size_t numPeers() const;  // other peers in the session

    double tempo() const;  // beats a minute of the session (our own while alone or off)
    // Proposes a tempo to the session from now on.
    void setTempo(double bpm);
    // The session's beat at a program time, on a grid of `quantum` beats a bar
    // (peers agree on the phase within a bar), and back.
    double beatAtMillis(double millis, double quantum = 4) const;
    double millisAtBeat(double beat, double quantum = 4) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
