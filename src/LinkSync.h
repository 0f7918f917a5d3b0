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

    // Once a frame. clockMillis: the tempo's clock now; heardMillis: the
    // program-clock time at which a sound placed now is heard (the session's
    // grid is about what is heard). setTempo brings a session's tempo in.
    void update(Tempo& tempo, double clockMillis, double heardMillis,
                const std::function<void(double)>& setTempo);

    std::size_t peers() const;
    // The session's beat within the bar at a program time, 0 .. quantum.
    double barPhase(double heardMillis) const;
    // "Link  2 peers", "Link  alone"; "" while off.
    std::string status() const;

private:
    std::string path;
    bool on = false;
    std::unique_ptr<ofLink> link;  // made at the first enabling: nothing is sent before
    double agreedBpm = 0;          // the tempo both sides had at the last update
};
