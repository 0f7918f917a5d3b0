#include "SampleImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ofMain.h"

namespace fs = std::filesystem;

namespace {

// The number of a plain decimal name such as "12.wav" (no leading zeros, no
// other case); -1 for any other name.
int plainNumber(const std::string& name) {
    const std::string ext = ".wav";
    if (name.size() <= ext.size() || name.size() > ext.size() + 9) return -1;
    if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return -1;
    const std::string digits = name.substr(0, name.size() - ext.size());
    if (digits.size() > 1 && digits[0] == '0') return -1;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    }
    return std::stoi(digits);
}

std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

}  // namespace

int SampleImport::nextFreeNumber(const std::string& folder, int bankSize) {
    ofDirectory lister;
    const int n = lister.listDir(folder);
    int next = std::max(0, bankSize);
    for (int i = 0; i < n; ++i) next = std::max(next, plainNumber(lister.getName(i)) + 1);
    return next;
}

SampleImport::Result SampleImport::importFiles(std::vector<std::string> files,
                                               const std::string& folder, int bankSize) {
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return fileName(a) < fileName(b);
    });
    Result result;
    std::error_code ec;
    fs::create_directories(ofToDataPath(folder), ec);
    for (const std::string& file : files) {
        const int number = nextFreeNumber(folder, bankSize);
        const std::string target = ofToDataPath(folder + "/" + std::to_string(number) + ".wav");
        std::string error;
        if (ofSoundImportAsWav(file, target, error)) {
            result.added.push_back(number);
            result.messages.push_back("Added " + fileName(file) + " as sample " +
                                      std::to_string(number));
            ofLogNotice() << "samples: " << file << " added as " << target;
        } else {
            result.messages.push_back("Not added: " + fileName(file) + " (" + error + ")");
            ofLogWarning() << "samples: " << file << " not added: " << error;
        }
    }
    return result;
}
