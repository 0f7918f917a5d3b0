#pragma once
// The window's small prompts for scenes as documents, drawn in the middle of
// the window with the interface font: the name for Save as (typed text,
// Return saves, Esc cancels; a name that exists asks once more before it is
// saved over) and the list of scenes to open (newest first, with their dates;
// arrows or a click pick one, Return or a click on the picked one opens it,
// Esc or a click beside the list closes it). It only answers with a path: the
// window does the saving and opening. Main thread.
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "ofMain.h"

class ScenePrompt {
public:
    enum class Mode { closed, name, overwrite, list };
    struct Answer {
        enum class Kind { none, save, open };
        Kind kind = Kind::none;
        std::string path;  // absolute
    };

    // Asks for a name; current is the open scene's file, which is saved
    // over without asking.
    void askName(const std::string& current);
    void showList(std::vector<SceneFiles::Entry> scenes);
    void close();
    Mode mode() const { return shown; }
    bool isOpen() const { return shown != Mode::closed; }

    Answer key(int key);
    void text(const std::string& utf8);
    Answer click(ofVec2f p);  // window px
    void draw() const;

    // What the prompt shows, for drawing and tests.
    const std::string& typed() const { return name; }
    const std::string& message() const { return problem; }
    const std::vector<SceneFiles::Entry>& scenes() const { return entries; }
    int picked() const { return pick; }

    // Window px: the list row i (of the rows shown) lies at rowTop(i) with
    // lineHeight; rows run from the panel's left to left + panelWidth().
    static float panelWidth();
    static float panelLeft();
    float rowTop(int shownRow) const;
    int rowsShown() const;  // how many list rows fit the window
    int firstShown() const;

private:
    Mode shown = Mode::closed;
    std::string name, problem, currentPath, targetPath;
    std::vector<SceneFiles::Entry> entries;
    int pick = 0;
    Answer confirmName();
    void movePick(int by);
};
