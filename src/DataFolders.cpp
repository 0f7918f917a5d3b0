#include "DataFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ofMain.h"

namespace fs = std::filesystem;

namespace {

std::string userSlot;  // empty until setUp: the toolkit's data folder serves
std::string problemText;

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A relative folder is taken from the working directory at start, so that a
// later change of directory does not move it.
std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    const fs::path p = fs::absolute(folder, ec);
    return withSlash((ec ? fs::path(folder) : p).lexically_normal().string());
}

// Creates the folder when missing and checks that files can be made in it;
// what went wrong otherwise ("cannot be created: ...").
std::string prepareFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return "cannot be created (" + ec.message() + ")";
        ofLogNotice() << "folders: made the musician's folder " << folder;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return std::string("cannot be written (") + std::strerror(errno) + ")";
    }
    return "";
}

}  // namespace

DataFolders::Environment DataFolders::fromProcess() {
    Environment env;
    std::error_code ec;
    env.executable = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        ofLogWarning() << "folders: cannot resolve the executable's path (" << ec.message()
                       << "); looking for data/ in the working directory";
        env.executable = (fs::current_path(ec) / "orbiloom").string();
    }
    env.besideData = fs::is_directory(fs::path(env.executable).parent_path() / "data", ec);
    env.userFolder = variable("ORBILOOM_USER_FOLDER");
    env.xdgDataHome = variable("XDG_DATA_HOME");
    env.home = variable("HOME");
    if (env.home.empty()) {
        const passwd* entry = getpwuid(getuid());
        if (entry != nullptr && entry->pw_dir != nullptr) env.home = entry->pw_dir;
    }
    return env;
}

DataFolders::Layout DataFolders::resolve(const Environment& env) {
    const fs::path exeDir = fs::path(env.executable).parent_path();
    Layout layout;
    layout.shipped =
        env.besideData
            ? withSlash((exeDir / "data").lexically_normal().string())
            : withSlash((exeDir / ".." / "share" / "orbiloom").lexically_normal().string());
    if (!env.userFolder.empty()) {
        layout.user = absoluteFolder(env.userFolder);
    } else if (env.besideData) {
        layout.user = layout.shipped;
    } else if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/') {
        // A relative XDG_DATA_HOME is invalid by the base directory rules and
        // is ignored like an unset one.
        layout.user =
            withSlash((fs::path(env.xdgDataHome) / "orbiloom").lexically_normal().string());
    } else {
        // Without any home the folder lands under "/", where a musician cannot
        // write: the problem is then reported, and nothing goes to the shipped
        // folder.
        const fs::path home = env.home.empty() ? fs::path("/") : fs::path(env.home);
        layout.user =
            withSlash((home / ".local" / "share" / "orbiloom").lexically_normal().string());
    }
    return layout;
}

bool DataFolders::setUp(const Layout& layout, bool prepare) {
    ofSetDataPathRoot(layout.shipped);
    userSlot = layout.user;
    problemText.clear();
    // Quiet when all is well: a first start says where it made the folder.
    if (layout.user.empty() || !prepare) return true;
    const std::string reason = prepareFolder(layout.user);
    if (reason.empty()) return true;
    problemText = "Your folder " + layout.user + " " + reason +
                  ": the scene, window settings, recordings and added samples will not be kept.";
    ofLogError() << "folders: the musician's folder " << layout.user << " " << reason
                 << "; the instrument plays on, but the scene, window settings, recordings and "
                    "added samples will not be kept";
    return false;
}

const std::string& DataFolders::problem() {
    return problemText;
}

std::string DataFolders::user() {
    return userSlot.empty() ? ofGetDataPathRoot() : userSlot;
}

std::string DataFolders::scene() {
    return user() + "orbiloom.dat";
}

std::string DataFolders::scenes() {
    return user() + "scenes";
}

std::string DataFolders::windowSettings() {
    return user() + "window.xml";
}

std::string DataFolders::recordings() {
    return user() + "recordings";
}

std::string DataFolders::userSamples() {
    return user() + "sfx";
}

std::string DataFolders::shippedSamples() {
    return ofGetDataPathRoot() + "sfx";
}

std::vector<std::string> DataFolders::sampleFolders() {
    // Most musicians never add a sample: a missing sfx/ of theirs is no news.
    std::error_code ec;
    if (user() == ofGetDataPathRoot() || !fs::is_directory(userSamples(), ec)) {
        return {shippedSamples()};
    }
    return {shippedSamples(), userSamples()};
}
