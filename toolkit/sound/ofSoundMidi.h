#pragma once
// MIDI beside the sound. While the stream runs on JACK, the port
// "orbiloom:midi_out" carries a note per impact on the very frame its sound
// begins (channel and note from the map, velocity from the impact's gain) and
// the MIDI clock; at the end every sounding note gets its note-off and the
// clock its Stop. Offline, the renderer hands the same events to a file.
#include <cstdint>

#include "ofMidiMap.h"
#include "ofMidiSender.h"

// Main thread, before ofSoundStartDevice: which note each sample sends.
void ofSoundSetMidiMap(const ofMidiMap& map);
// Main thread, any time: the clock follows the line from the next period on.
// Off until the first line comes, so that the clock starts on the music's
// own beats.
void ofSoundSetMidiClock(bool on, const ofMidiBeatLine& line);
bool ofSoundMidiOpen();  // the JACK MIDI port exists
// Events the rendering side could not place (the port's buffer full). Any thread.
std::uint64_t ofSoundMidiDropped();
