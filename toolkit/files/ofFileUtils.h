#pragma once
// The data folder and directory listing. The data folder is "data/" beside the
// executable's real path (not the working directory), unless set otherwise.
#include <string>
#include <vector>

// Absolute path of name inside the data folder; absolute names pass through.
// The result is absolute either way (makeAbsolute is kept for old callers).
std::string ofToDataPath(const std::string& name, bool makeAbsolute = true);
void ofSetDataPathRoot(const std::string& folder);  // tests, tools
std::string ofGetDataPathRoot();

// Lists a folder relative to the data folder: names beginning with "." are
// skipped, nothing is filtered by extension or kind, the platform's order is
// kept (not sorted). A missing folder lists nothing.
class ofDirectory {
public:
    int listDir(const std::string& folder);  // number of entries
    std::size_t size() const;
    int numFiles() const;
    std::string getPath(std::size_t i) const;  // folder + "/" + name
    std::string getName(std::size_t i) const;
    void sort();  // by name, plain byte order
    void close();

private:
    std::string folder;
    std::vector<std::string> names;
};

// Whole-file helpers; both take full paths (pass names through ofToDataPath).
// Reading accepts regular files only, so a FIFO or folder cannot block or
// confuse a caller. False with one log line on failure.
bool ofReadFile(const std::string& path, std::string& contents);
// Writes to a temporary file in the same folder, flushes it to disk and
// renames it over the target: the old file stays whole if anything fails, and
// no temporary file is left behind. False with one log line on failure.
bool ofWriteFileAtomically(const std::string& path, const std::string& contents);
// Why the last failed ofWriteFileAtomically of this thread failed, as the
// system says it ("Permission denied"); empty after a write that succeeded.
std::string ofLastWriteError();
// Removes the temporary files that writes to path left behind when their
// process was killed (path.tmp.<pid>.<n> whose process is gone, or is this
// one: it writes nothing while this runs). One log line per file; the number
// removed.
int ofRemoveAbandonedTemporaries(const std::string& path);
// The same for any files of a folder named prefix<pid>.<n> (plain decimals),
// such as half-made copies a killed process left under hidden names. The
// folder is a full path.
int ofRemoveAbandonedFiles(const std::string& folder, const std::string& prefix);
