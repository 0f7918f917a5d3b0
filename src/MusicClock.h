#pragma once
// Musical time as the instrument sees it: the stream's frames, shown in
// milliseconds. Pictures and input take it from the frame heard when the
// picture appears, so a ball drawn, grabbed or released sits where its sound
// is. Main thread only.
#include <cstdint>

class MusicClock {
public:
    // Musical milliseconds shown by the picture drawn now.
    static double nowMillis();
    // Milliseconds to frames of the stream, and the frame a picture drawn now shows.
    static double toFrames(double millis);
    static std::uint64_t nowFrame();
    // Delay from drawing a picture to its appearing on screen, ms.
    static constexpr double displayMillis = 1000.0 / 60;
};
