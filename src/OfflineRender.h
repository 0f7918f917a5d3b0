#pragma once
// `orbiloom --render SCENE --seconds N OUT.wav`: what a saved scene sounds like
// over N seconds, rendered without a window and as fast as the machine goes.
// The scene is set up as the program would open it (the saved view in the
// window size kept beside it, samples from the data folder) and runs frame by frame at
// 60 frames per second on a clock that follows the rendered sound, so impacts
// sound where live playback puts them. Output: float WAV, stereo, the mixer's
// rate; with --midi also the impacts as a standard MIDI file. Main thread.
#include <string>
#include <vector>

class OfflineRender {
public:
    struct Options {
        std::string scene;   // scene file, as given
        std::string out;     // WAV file to write, as given
        std::string midi;    // MIDI file of the impacts to write, as given; "" for none
        double seconds = 0;  // > 0
    };
    static constexpr int frameRate = 60;
    static constexpr double maxSeconds = 24 * 3600.0;

    static const char* usage();
    // args without the program name. False with the reason for a usage error.
    static bool parse(const std::vector<std::string>& args, Options& options, std::string& error);
    // The whole command: 0 rendered, 1 scene or output unusable, 2 bad arguments.
    static int run(const std::vector<std::string>& args);
    // Renders; false with the reason when the scene or the output is unusable.
    static bool render(const Options& options, std::string& error);

    // The window size the program would open with: the kept one (its windowed
    // size when it was left fullscreen), else the default.
    static void windowSize(int& width, int& height);
    // First output frame of video frame k at the given output rate.
    static long long frameStart(long long k, int rate);
};
