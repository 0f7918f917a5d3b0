#pragma once
// Ableton Link for the instrument: a shared tempo and beat grid with other
// programs on the network. Off by default, since a peer sends multicast on
// every network interface; L toggles it and the choice is kept in link.xml
// beside the window settings. While on, the tempo follows the session and a
// tempo set here goes to it, beat 0 sits on the session's grid (so the beat
// light and the sixteenth-note grid are the session's) and new balls snap to
// that grid. Main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Tempo.h"

class ofLink;

class LinkSync {
public:
    static const char* const fileName;    // "link.xml"
    static constexpr double quantum = 4;  // beats a bar the peers agree on

    explicit LinkSync(std::string settingsPath);
    ~LinkSync();

    // The kept choice; a missing file means off, a damaged one too (logged).
    void load();
    // On or off, kept at once; false when the choice could not be written.
    bool setEnabled(bool on);
    bool toggle() { return setEnabled(!enabled()); }
    bool enabled() const { return on; }

    // Once a frame. clockMillis: the tempo's clock now (the stream's ms);
    // heardAt: the program-clock time at which a moment of that clock is heard
    // (the session's beats are about what is heard, in real time). setTempo
    // brings a tempo in. The stream's frames may run a little faster or slower
    // than the program clock (a sound card's crystal, a dummy server under
    // load), so the tempo given is the session's on the stream's clock, and
    // where it takes effect the music's time meets the session's beat: the
    // balls' impacts then fall on the session's grid in real time.
    // steady: the music's clock runs (before, its times are not yet those of
    // the sound, and the session's beat is simply taken).
    void update(Tempo& tempo, double clockMillis, bool steady,
                const std::function<double(double)>& heardAt,
                const std::function<void(double)>& setTempo);

    // The session's tempo as followed (held to our range), BPM; 0 while off.
    double sessionTempo() const;
    std::size_t peers() const;
    // The session's beat within the bar at a program time, 0 .. quantum.
    double barPhase(double heardMillis) const;
    // "Link  2 peers", "Link  alone"; "" while off.
    std::string status() const;

private:
    // Shifts musical time at the tempo's latest change onto the session's beat there.
    void meetSessionBeat(Tempo& tempo, const std::function<double(double)>& heardAt);

    std::string path;
    bool on = false;
    std::unique_ptr<ofLink> link;  // made at the first enabling: nothing is sent before
    double followedBpm = 0;        // the tempo last brought in; 0 until the first, after enabling
    double followedAt = 0;         // clock ms it was brought in at
    double sessionBpm = 0;
};
