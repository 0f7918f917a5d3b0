#pragma once
// The tempo shared with the world outside: Ableton Link, which the musician
// switches with L (kept in link.xml), and the MIDI clock sent beside the
// sound. Once a frame, before the scene's update, Link and the tempo follow
// each other and the MIDI clock follows the tempo, so the balls run on this
// frame's tempo. Main thread only.
#include <functional>
#include <string>

#include "LinkSync.h"
#include "MidiClockSync.h"
#include "Tempo.h"

class SyncService {
public:
    LinkSync link;
    MidiClockSync midiClock;

    // linkSettings: the path of link.xml.
    explicit SyncService(std::string linkSettings) : link(std::move(linkSettings)) {}
    void load() { link.load(); }

    // setTempo brings a session's tempo into the scene (not as an edit).
    void update(const std::function<void(double)>& setTempo);
    // Link on or off. Leaving a session keeps its tempo as shown, through
    // setTempo. False when the choice could not be written to link.xml.
    bool toggleLink(const std::function<void(double)>& setTempo);

    // The tempo the musician sees: while Link leads, the session's own, where
    // the balls run on it scaled to the stream's frames.
    Tempo shownTempo() const;
    // The program time (ms) at which a moment of the stream's clock sounds.
    static double heardAt(double streamMillis);
};
