#pragma once
// The data folder and directory listing. The data folder is "data/" beside the
// executable's real path (not the working directory), unless set otherwise.
#include <string>
#include <vector>

// Absolute path of name inside the data folder; absolute names pass through.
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
