/*
 * Once a frame, Link is updated against the tempo and the stream's clock, then the MIDI clock
 * against the tempo and sample rate. It also maps stream time to heard time and reports Link's
 * session tempo, rounded.
 */
#include "SyncService.h"

#include <cmath>

#include "MusicClock.h"
#include "ofSoundClock.h"
#include "ofSoundMixer.h"

void SyncService::update(const std::function<void(double)>& setTempo) {
    Tempo& tempo = MusicClock::tempo();
    link.update(tempo, MusicClock::streamMillis(), ofSoundClockMusicStarted(), heardAt, setTempo);
    midiClock.update(tempo, ofSoundGetSampleRate());
}

double SyncService::heardAt(double streamMillis) {
    return ofSoundClockFrameToMillis(MusicClock::toFrames(streamMillis));
}

bool SyncService::toggleLink(const std::function<void(double)>& setTempo) {
    // The shown tempo is read before the toggle, so that leaving a session can hand its tempo on
    // through setTempo.
    const Tempo shown = shownTempo();
    const bool wasOn = link.enabled();
    const bool kept = link.toggle();
    if (wasOn && !link.enabled() && shown.isSet()) setTempo(shown.bpm());
    return kept;
}

Tempo SyncService::shownTempo() const {
    Tempo shown = MusicClock::tempo();
    // Link carries whole microseconds a beat: 137.5 comes back as 137.49999.
    const double session = std::round(link.sessionTempo() * 1000) / 1000;
    // Zero or less means no session tempo, so the clock's own tempo is kept.
    if (session > 0) shown.setBpm(session, MusicClock::streamMillis());
    return shown;
}
