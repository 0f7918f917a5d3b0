#pragma once
// `orbiloom --render SCENE --seconds N [--tempo BPM] [--midi OUT.mid] OUT.wav`
// (the usage is CommandLine's):
// what a saved scene sounds like over N seconds (at its own tempo, or at BPM),
// rendered without a window and as fast as the machine goes.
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
        double seconds = 0;  // at least one output frame, at most maxSeconds
        double tempo = 0;    // BPM in Tempo's range; 0 keeps the scene's
    };
    static constexpr int frameRate = 60;
    static constexpr double maxSeconds = 24 * 3600.0;

    // args without the program name. False with the reason for a usage error.
    static bool parse(const std::vector<std::string>& args, Options& options, std::string& error);
    // The whole command: 0 rendered, 1 scene or output unusable, 2 bad arguments;
    // stopped by a signal, it says so and ends by that signal.
    static int run(const std::vector<std::string>& args);
    // Renders into a new file beside OUT and renames it into place at the end,
    // so OUT is never left half-written. Refuses an OUT that is the scene or a
    // file of the sample bank (as files, whatever the name), and a scene none
    // of whose spheres has its sample. SIGTERM, SIGINT and SIGHUP stop it, the
    // new file removed. False with the reason otherwise.
    static bool render(const Options& options, std::string& error);
    // The signal that stopped the last render, 0 for none.
    static int stoppedBy();

    // The window size the program would open with: the kept one (its windowed
    // size when it was left fullscreen), else the default.
    static void windowSize(int& width, int& height);
    // First output frame of video frame k at the given output rate.
    static long long frameStart(long long k, int rate);
};
