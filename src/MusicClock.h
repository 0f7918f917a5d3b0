#pragma once
// Musical time as the instrument sees it: the stream's frames, shown in
// milliseconds, bent by the tempo (see Tempo). Pictures and input take it from
// the frame heard when the picture appears, so a ball drawn, grabbed or
// released sits where its sound is. A tempo change takes effect on the
// earliest frame the sound can still follow, so picture and sound change speed
// together. Main thread only.
#include <cstdint>

#include "Tempo.h"

class MusicClock {
public:
    // The tempo and grid the balls run on; its clock is streamMillis.
    static Tempo& tempo();
    // Changes the tempo from the earliest frame that can still change on.
    static void setTempo(const TempoSetting& setting);

    // Musical milliseconds shown by the picture drawn now.
    static double nowMillis();
    // The stream's milliseconds shown by the picture drawn now.
    static double streamMillis();
    // Stream milliseconds to frames of the stream, and the frame a picture drawn now shows.
    static double toFrames(double millis);
    static std::uint64_t nowFrame();
    // Delay from drawing a picture to its appearing on screen, ms.
    static constexpr double displayMillis = 1000.0 / 60;
};
