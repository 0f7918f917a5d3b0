#pragma once
// The R key's recording of what the instrument plays, exactly as heard. Each
// take goes to recordings/orbiloom-YYYYMMDD-HHMMSS.wav in the musician's folder.
// While it runs, a red dot and the elapsed time show in the top right corner;
// a take that cannot be written ends with a notice. Main thread.
#include <ctime>
#include <string>

#include "Notice.h"

class Recorder {
public:
    bool recording = false;
    double seconds = 0;  // length of the running take, s
    std::string path;    // full path of the running or last take

    void toggle(Notice& notice);
    void stop();
    void update(Notice& notice);  // follows the take; reports one the disk ended
    void draw();

    // "orbiloom-YYYYMMDD-HHMMSS.wav" for the local time t.
    static std::string fileNameFor(std::time_t t);
    // "m:ss" (or "h:mm:ss" from an hour on) of whole seconds.
    static std::string clockText(double seconds);

private:
    void start(Notice& notice);
};
