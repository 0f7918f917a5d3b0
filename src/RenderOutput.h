#pragma once
// Where an offline rendering goes: a new file beside OUT, renamed into place
// only once the whole sound is on disk, so OUT is replaced whole or not at
// all. An OUT that is the scene or a file of the sample bank is refused,
// compared as files (device and inode), not by name. While the object lives,
// SIGTERM, SIGINT and SIGHUP only ask the rendering to stop, so that it can
// take its unfinished file away. Main thread.
#include <csignal>
#include <string>
#include <vector>

#include "ofMain.h"

class RenderOutput {
public:
    RenderOutput();   // catches the three signals
    ~RenderOutput();  // removes an unfinished file; the handlers before it come back
    RenderOutput(const RenderOutput&) = delete;
    RenderOutput& operator=(const RenderOutput&) = delete;

    // False with the reason when an existing out is a folder, the scene, or a
    // file of the bank: one it loaded, or any in the sample folders.
    static bool check(const std::string& out, const std::string& scenePath,
                      const std::vector<std::string>& sampleFolders, std::string& error);
    // Makes the new file beside out (a killed rendering's old one is removed).
    bool open(const std::string& out, int sampleRate, std::string& error);
    // Closes the file and renames it over out; false with the reason, the new
    // file then removed. Refused once a stop was asked for.
    bool finish(std::string& error);

    ofSoundWavWriter file;  // 32-bit float, stereo, while open

    // The signal that asked to stop since the newest object began, 0 for none.
    static int stopSignal();
    static const char* signalName(int signal);  // "SIGTERM", "SIGINT", "SIGHUP"

private:
    struct sigaction before[3];  // SIGTERM, SIGINT, SIGHUP as they were
    std::string out, temporary;  // temporary: the unfinished file, "" once renamed
};
