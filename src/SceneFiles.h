#pragma once
// The musician's scenes as files: scenes/NAME.orbiloom in their folder, the
// names they may be given, the list to open one from, the next "untitled N",
// the window title that names the open scene, and whether a path given on
// the command line can be opened. The default scene orbiloom.dat has no name
// of its own. Main thread.
#include <ctime>
#include <string>
#include <vector>

namespace SceneFiles {

inline constexpr const char* extension = ".orbiloom";
inline constexpr std::size_t maxNameBytes = 200;

// scenes/NAME.orbiloom in the musician's folder, absolute.
std::string pathFor(const std::string& name);
// The name with white space trimmed from both ends.
std::string trimmed(const std::string& name);
// "" when a trimmed name can name a scene file, else why not, for the musician.
std::string nameProblem(const std::string& name);

struct Entry {
    std::string name;   // without .orbiloom
    std::string path;   // absolute
    std::time_t saved;  // last written, seconds since the epoch
    long savedNanos;    // and the nanoseconds within that second
};
// The scenes in scenes/, newest first (then by name); hidden files, folders
// and other files are left out. Empty when there is no such folder.
std::vector<Entry> list();
// "2026-12-15 14:03", local time.
std::string dateText(std::time_t t);

// The smallest N from `from` on for which scenes/untitled N.orbiloom does
// not exist, and that scene's name.
int freeUntitled(int from = 1);
std::string untitledName(int n);  // "untitled N"

// What the title calls the scene at path: the file's name without
// .orbiloom (or any other extension); "" for the default scene.
std::string displayName(const std::string& path);
// "my groove — Orbiloom"; "Orbiloom" for the default scene; a window that
// may not save adds that it is open elsewhere.
std::string windowTitle(const std::string& path, bool openElsewhere);

// "" when the instrument can open path: a file that does not exist yet in a
// folder that does, an empty file, or a scene file it can read. Else why not.
std::string openProblem(const std::string& path);

}  // namespace SceneFiles
