#pragma once
// A fresh folder under the system's temporary folder that serves as the
// toolkit's data folder while it lives; at its end the previous data folder
// comes back and the folder goes with all it holds. For a fixture, declare it
// before the members that read or write data, so it outlives them.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ofFileUtils.h"

class TempDataFolder {
public:
    TempDataFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orbiloom-data-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary data folder under " + pattern);
        }
        dir = pattern;
        previousRoot = ofGetDataPathRoot();
        ofSetDataPathRoot(dir.string());
    }
    ~TempDataFolder() {
        ofSetDataPathRoot(previousRoot);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::filesystem::path& root() const { return dir; }
    // name (may hold subfolders) inside the folder.
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Makes a subfolder, with its parents; returns its path.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(dir / name);
        return path(name);
    }
    // Writes a file inside, making its subfolders.
    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path dir;
    std::string previousRoot;
};
