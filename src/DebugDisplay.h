#pragma once
// A title and message lines drawn in the top left corner as messages (see
// ScreenText), over everything else; empty unless a developer fills it. A
// notice is one more line that shows for a while, such as what an undo took
// back. The status line above the title is the program's own report (sounds
// not played, too many at once), empty while there is nothing to report.
#include <string>
#include <vector>

#include "ofMain.h"

class DebugDisplay {
public:
    static std::string title;
    static std::vector<std::string> messages;
    static std::string status;
    static void draw();
    // Shows text below the messages for ms milliseconds, replacing the notice before.
    static void notify(const std::string& text, int ms);
    static std::string currentNotice();  // empty once it has run out

private:
    static std::string notice;
    static long long noticeEnd;  // ms of the toolkit clock
};
