/*
 * Maps scene names to files in the scenes folder and back, checks names the musician types, lists
 * saved scenes newest first, finds the next free untitled number, and judges whether a given path
 * can be opened. Each function stands alone and keeps no state between calls. The filesystem
 * queries pass error codes, so a missing folder or an unreadable entry gives an empty list, a
 * skipped entry or a message for the musician rather than a thrown filesystem error.
 */
#include "SceneFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "DataFolders.h"
#include "ofMain.h"

namespace fs = std::filesystem;

namespace SceneFiles {

std::string pathFor(const std::string& name) {
    return (fs::path(DataFolders::scenes()) / (name + extension)).string();
}

std::string trimmed(const std::string& name) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(name.begin(), name.end(), space);
    // For an all-space name, begin lands at the end and end at the start, so the begin < end test
    // keeps the string construction from getting a reversed range.
    auto end = std::find_if_not(name.rbegin(), name.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string nameProblem(const std::string& name) {
    if (name.empty()) return "Type a name first";
    if (name.find('/') != std::string::npos) return "A name cannot hold a /";
    if (name.front() == '.') return "A name cannot begin with a dot";
    // The limit counts bytes, not characters: 101 two-byte UTF-8 characters already pass it.
    if (name.size() > maxNameBytes) return "That name is too long";
    for (unsigned char c : name) {
        // Bytes from 0x80 up pass, so UTF-8 letters are allowed; only ASCII control codes and DEL
        // are refused.
        if (c < 0x20 || c == 0x7f) return "A name cannot hold control characters";
    }
    return "";
}

std::string dateText(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::vector<Entry> list() {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(DataFolders::scenes(), ec);
    // A folder that cannot be opened sets ec and the loop never runs; an error while advancing
    // ends the listing with what was gathered so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string file = p.filename().string();
        std::error_code fileError;
        // The extension test is exact, so NAME.ORBILOOM is left out; an entry whose type cannot be
        // read counts as no regular file.
        if (file.empty() || file.front() == '.' || p.extension() != extension ||
            !it->is_regular_file(fileError)) {
            continue;
        }
        struct stat info {};
        // stat gives the modification time to the nanosecond, so two saves within one second still
        // sort in order.
        if (::stat(p.c_str(), &info) != 0) continue;
        entries.push_back(
            {p.stem().string(), p.string(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Newer seconds first, then newer nanoseconds, then names in ascending order for equal
        // times.
        if (a.saved != b.saved) return a.saved > b.saved;
        return a.savedNanos != b.savedNanos ? a.savedNanos > b.savedNanos : a.name < b.name;
    });
    return entries;
}

int freeUntitled(int from) {
    // The search starts at 1 even for a from of 0 or less. A path whose existence cannot be
    // checked sets ec and counts as taken, so the search moves on to the next number.
    for (int n = std::max(1, from);; ++n) {
        std::error_code ec;
        if (!fs::exists(pathFor(untitledName(n)), ec) && !ec) return n;
    }
}

std::string untitledName(int n) {
    return "untitled " + std::to_string(n);
}

std::string displayName(const std::string& path) {
    std::error_code ec;
    // Both sides are made absolute, so a relative and an absolute spelling of the default scene
    // both give "".
    if (fs::absolute(path, ec) == fs::absolute(DataFolders::scene(), ec)) return "";
    return fs::path(path).stem().string();
}

std::string windowTitle(const std::string& path, bool openElsewhere) {
    const std::string name = displayName(path);
    std::string title = name.empty() ? "Orbiloom" : name + " \u2014 Orbiloom";
    if (openElsewhere) title += " - scene open in another window, not saved";
    return title;
}

std::string openProblem(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A file yet to be made passes as long as its folder exists; for example scenes/new.orbiloom
    // passes when scenes/ is there.
    if (status.type() == fs::file_type::not_found) {
        const fs::path folder = fs::absolute(path, ec).parent_path();
        if (!fs::is_directory(folder, ec)) return "there is no folder " + folder.string();
        return "";
    }
    // Any status error other than a missing file is reported with the system's message.
    if (ec) return "cannot reach " + path + ": " + ec.message();
    if (fs::is_directory(status)) return path + " is a folder, not a scene file";
    std::string text;
    if (!ofReadFile(path, text)) return path + " cannot be read";
    // A file of only white space, or of no bytes at all, passes without being parsed.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); })) {
        return "";
    }
    ofxXmlSettings xml;
    if (!xml.loadFile(path)) return path + " is not a readable scene file";
    return "";
}

}  // namespace SceneFiles
