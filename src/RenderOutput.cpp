/*
 * Writes an offline rendering's sound, and optionally a second file, under temporary names beside
 * their targets, then renames them into place in finish. The constructor installs a handler for
 * three stop signals that stores the signal in a shared flag and asks the program to stop. The
 * destructor removes any temporary still unfinished and restores the earlier handlers. The calls
 * run in this order: check and sameOutput before rendering, then open, optionally openSecond,
 * writing through file, and last finish. finish keeps a hard link to a replaced output so it can
 * come back if the second rename fails.
 */
#include "RenderOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Sampler.h"

namespace fs = std::filesystem;

namespace {

// Written only by the handler and reset by the constructor; a volatile sig_atomic_t is the type a
// signal handler may write.
volatile std::sig_atomic_t caught = 0;
constexpr int signalCount = 3;
const int stopSignals[signalCount] = {SIGTERM, SIGINT, SIGHUP};

// Only records the signal and requests a stop; finish reads caught and refuses to put anything in
// place.
void onStopSignal(int signal) {
    caught = signal;
    // Long steps before the rendering (loading the bank) give up too.
    ofRequestStop();
}

// fs::equivalent compares the files themselves; a missing path sets ec, so the result is false
// rather than an exception.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Where a name leads: absolute, without "." and "..", its folders' links
// resolved and its own link followed, also one that points at nothing yet.
fs::path placeOf(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec).lexically_normal();
    // The hop limit ends a loop of links: for a → b → a it stops after 40 hops and returns where
    // it stands.
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
        if (!ec) p = folder / p.filename();
        if (!fs::is_symlink(p, ec)) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link target is read from the link's own folder: d/x → ../y gives d/../y,
        // normalized to y.
        p = (to.is_absolute() ? to : p.parent_path() / to).lexically_normal();
    }
    return p;
}

// The process id and n keep renderings and retries apart, e.g. "out.wav.tmp.4321.0". open uses n
// 0..99 and finish uses 100..199, so the two never share a name.
std::string temporaryName(const std::string& target, int n) {
    return target + ".tmp." + std::to_string(getpid()) + "." + std::to_string(n);
}

// write may take fewer bytes than asked, so this loops; EINTR retries, and a zero or negative
// return fails.
bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

}  // namespace

RenderOutput::RenderOutput() {
    // Reset so that a stop asked of an earlier object does not refuse this rendering.
    caught = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // Each earlier handler goes into before, for the destructor to restore.
    for (int i = 0; i < signalCount; ++i) sigaction(stopSignals[i], &sa, &before[i]);
}

RenderOutput::~RenderOutput() {
    std::string ignored;
    file.close(ignored);
    if (secondFd >= 0) ::close(secondFd);
    std::error_code ec;
    // finish clears these names after its renames, so a finished output is never removed here.
    if (!temporary.empty()) fs::remove(temporary, ec);
    if (!secondTemporary.empty()) fs::remove(secondTemporary, ec);
    for (int i = 0; i < signalCount; ++i) sigaction(stopSignals[i], &before[i], nullptr);
}

int RenderOutput::stopSignal() {
    return caught;
}

const char* RenderOutput::signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

bool RenderOutput::check(const std::string& out, const std::string& scenePath,
                         const std::vector<std::string>& sampleFolders, std::string& error) {
    std::error_code ec;
    // A name that does not exist yet cannot be the scene or a sample.
    if (!fs::exists(out, ec)) return true;
    if (fs::is_directory(out, ec)) {
        error = out + " is a folder";
        return false;
    }
    if (sameFile(out, scenePath)) {
        error = "the output would overwrite the scene " + scenePath;
        return false;
    }
    std::vector<std::string> bank;
    for (const Sample* sample : Sampler::samples) {
        if (!sample->path.empty()) bank.push_back(sample->path);
    }
    // Also the folder's files that hold no usable sound: they are still the musician's.
    for (const std::string& dir : sampleFolders) {
        ofDirectory folder;
        for (int i = 0, n = folder.listDir(dir); i < n; ++i) bank.push_back(folder.getPath(i));
    }
    for (const std::string& file : bank) {
        // Bank paths are relative to the data folder, so they are resolved before comparing.
        if (sameFile(out, ofToDataPath(file))) {
            error = "the output would overwrite the sample " + ofToDataPath(file);
            return false;
        }
    }
    return true;
}

bool RenderOutput::sameOutput(const std::string& a, const std::string& b) {
    // sameFile catches existing aliases; placeOf catches names that do not exist yet.
    return sameFile(a, b) || placeOf(a) == placeOf(b);
}

// Named as the file helpers name their temporaries, so that one a killed
// rendering left is removed by the next; made exclusively, so that no other
// file is ever emptied.
bool RenderOutput::open(const std::string& target, int sampleRate, std::string& error) {
    out = target;
    ofRemoveAbandonedTemporaries(out);
    for (int n = 0; n < 100; ++n) {
        temporary = temporaryName(out, n);
        // An exclusive create fails on an existing name; only that case tries the next n, and any
        // other failure ends the loop.
        if (file.open(temporary, sampleRate, 2, error, ofSoundWavWriter::Create::exclusive)) {
            return true;
        }
        if (!file.alreadyExists()) break;
    }
    // Cleared so that the destructor does not remove a file this object did not make.
    temporary.clear();
    error = "cannot write beside " + out + ": " + error;
    return false;
}

bool RenderOutput::openSecond(const std::string& path, std::string& error) {
    second = path;
    ofRemoveAbandonedTemporaries(second);
    int err = 0;
    for (int n = 0; n < 100; ++n) {
        secondTemporary = temporaryName(second, n);
        secondFd = ::open(secondTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (secondFd >= 0) return true;
        err = errno;
        if (err != EEXIST) break;
    }
    secondTemporary.clear();
    error = "cannot write beside " + second + ": " + std::strerror(err);
    return false;
}

bool RenderOutput::writeSecond(const std::string& bytes, std::string& error) {
    // fsync puts the bytes on disk before the rename makes them visible; err keeps the first
    // failure's errno.
    bool ok = writeAll(secondFd, bytes) && ::fsync(secondFd) == 0;
    int err = errno;
    // A close error counts only when nothing failed earlier, so the first error is the one
    // reported.
    if (::close(secondFd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    secondFd = -1;
    if (!ok) error = "cannot write " + second + ": " + std::strerror(err);
    return ok;
}

bool RenderOutput::finish(std::string& error, const std::string& secondBytes) {
    if (!file.close(error)) {
        error = "cannot write " + out + ": " + error;
        return false;
    }
    // Checked after the close, so a signal during the rendering refuses the result.
    if (caught != 0) {
        error = std::string("stopped by ") + signalName(caught);
        return false;
    }
    if (secondFd >= 0 && !writeSecond(secondBytes, error)) return false;
    // Until the second file is in place too, what stood at out stays under a
    // temporary name (a second link to it), to come back if that fails.
    std::error_code ec;
    // symlink_status makes a dangling link at out count as existing.
    const bool outExisted = fs::exists(fs::symlink_status(out, ec));
    std::string kept;
    // A link is kept only when a second output must follow. If no link can be made, the old output
    // cannot come back.
    for (int n = 100; !secondTemporary.empty() && outExisted && n < 200; ++n) {
        if (::link(out.c_str(), temporaryName(out, n).c_str()) == 0) {
            kept = temporaryName(out, n);
            break;
        }
        if (errno != EEXIST) break;
    }
    fs::rename(temporary, out, ec);
    if (ec) {
        error = "cannot write " + out + ": " + ec.message();
        // The rename failed, so the old file is still at out and the extra link is dropped.
        if (!kept.empty()) fs::remove(kept, ec);
        return false;
    }
    temporary.clear();
    if (!secondTemporary.empty()) {
        fs::rename(secondTemporary, second, ec);
        if (ec) {
            error = "cannot write " + second + ": " + ec.message();
            std::error_code ignored;
            // Without a kept link (a folder that takes none) the new sound stays.
            if (!kept.empty()) {
                // Puts the old file back over the new sound; with no old output, the new one is
                // removed.
                fs::rename(kept, out, ignored);
            } else if (!outExisted) {
                fs::remove(out, ignored);
            }
            return false;
        }
        secondTemporary.clear();
    }
    // Both renames succeeded: out holds the new sound, and the extra link to the old file goes.
    if (!kept.empty()) fs::remove(kept, ec);
    return true;
}
