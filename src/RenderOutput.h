#pragma once
// Where an offline rendering goes: a new file beside OUT (and beside the
// MIDI file, when there is one), renamed into place only once everything is
// on disk, so the outputs are replaced whole, together, or not at all. An
// output that is the scene or a file of the sample bank is refused, compared
// as files (device and inode), not by name. While the object lives, SIGTERM,
// SIGINT and SIGHUP only ask the rendering to stop, so that it can take its
// unfinished files away. Main thread.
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
    // True when a and b would end up as one file: the same file now (a
    // link, another path), or the same place once links are followed, as
    // for a name that does not exist yet ("./x", "d/../x", a dangling link).
    static bool sameOutput(const std::string& a, const std::string& b);
    // Makes the new file beside out (a killed rendering's old one is removed).
    bool open(const std::string& out, int sampleRate, std::string& error);
    // Makes the new file beside a second output, whose bytes come at finish,
    // so that a place that cannot be written is known before the rendering.
    bool openSecond(const std::string& path, std::string& error);
    // Closes the sound, writes secondBytes to the second output when there is
    // one, and renames both over their targets: both or, on any failure,
    // neither (the new files then removed). Refused once a stop was asked for.
    bool finish(std::string& error, const std::string& secondBytes = "");

    ofSoundWavWriter file;  // 32-bit float, stereo, while open

    // The signal that asked to stop since the newest object began, 0 for none.
    static int stopSignal();
    static const char* signalName(int signal);  // "SIGTERM", "SIGINT", "SIGHUP"

private:
    bool writeSecond(const std::string& bytes, std::string& error);

    struct sigaction before[3];  // SIGTERM, SIGINT, SIGHUP as they were
    std::string out, temporary;  // temporary: the unfinished file, "" once renamed
    std::string second, secondTemporary;  // the same for the second output
    int secondFd = -1;                    // secondTemporary, open for writing
};
