/*
 * Resolves names against a process-wide data folder and lists folders inside it. The root is
 * computed lazily on first use from the executable's link in /proc, falling back to the working
 * directory's "data" folder, and it always ends in a slash so names are appended directly.
 * ofSetDataPathRoot replaces it. ofDirectory keeps the folder it listed and its visible names, so
 * index lookups and sorting work on that snapshot.
 */
#include "ofFileUtils.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ofLog.h"

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string folder) {
    // E.g. "data" becomes "data/" and an empty folder becomes "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The program finds its data beside its own binary so that starting it from
// any working directory (a launcher, a test runner) reads the same files.
std::string defaultRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        ofLogWarning() << "files: cannot resolve the executable's path, using the working "
                          "directory's data folder";
        return withSlash((fs::current_path(ec) / "data").string());
    }
    return withSlash((exe.parent_path() / "data").string());
}

std::string& rootSlot() {
    // Initialised once, on first use, from the executable's location.
    static std::string root = defaultRoot();
    return root;
}

}  // namespace

std::string ofToDataPath(const std::string& name, bool /*makeAbsolute*/) {
    // E.g. "/tmp/x" comes back as is, while "a.png" becomes the root followed by "a.png".
    if (!name.empty() && name.front() == '/') return name;
    return rootSlot() + name;
}

void ofSetDataPathRoot(const std::string& folder) {
    // A relative root is pinned to the working directory now, so a later
    // change of directory does not move the data folder.
    std::error_code ec;
    fs::path p = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    // If the absolute path cannot be formed, the given text is kept as the root.
    rootSlot() = withSlash(ec ? folder : p.string());
}

std::string ofGetDataPathRoot() {
    return rootSlot();
}

int ofDirectory::listDir(const std::string& dir) {
    // The folder is stored before listing, so later lookups and warnings name it even when the
    // listing fails.
    folder = dir;
    names.clear();
    std::error_code ec;
    fs::directory_iterator it(ofToDataPath(dir), ec);
    if (ec) {
        ofLogWarning() << "files: cannot list folder \"" << dir << "\": " << ec.message();
        return 0;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Hidden names (leading ".") are skipped.
        if (!name.empty() && name.front() != '.') names.push_back(name);
    }
    // Entries gathered before an error are kept and counted.
    if (ec) ofLogWarning() << "files: listing of \"" << dir << "\" stopped: " << ec.message();
    return static_cast<int>(names.size());
}

std::size_t ofDirectory::size() const {
    return names.size();
}

int ofDirectory::numFiles() const {
    return static_cast<int>(names.size());
}

std::string ofDirectory::getPath(std::size_t i) const {
    if (i >= names.size()) {
        ofLogWarning() << "files: no entry " << i << " in \"" << folder << "\"";
        // An index past the end gives an empty string and a warning.
        return "";
    }
    // E.g. folder "sounds" and name "kick.wav" give "sounds/kick.wav"; with no folder the name
    // alone.
    if (folder.empty()) return names[i];
    return withSlash(folder) + names[i];
}

std::string ofDirectory::getName(std::size_t i) const {
    if (i >= names.size()) {
        ofLogWarning() << "files: no entry " << i << " in \"" << folder << "\"";
        return "";
    }
    return names[i];
}

void ofDirectory::sort() {
    std::sort(names.begin(), names.end());
}

void ofDirectory::close() {
    // Empties the folder and names, so size() is 0 and every lookup warns until the next listDir.
    folder.clear();
    names.clear();
}
