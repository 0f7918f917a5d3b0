/*
 * Reads whole files and saves them so that a failed save keeps the old file, and clears the
 * temporaries of writers that were killed. A save resolves a symbolic link, opens a uniquely named
 * temporary beside the target, writes and fsyncs it, closes it, renames it over the target and
 * then fsyncs the folder so the rename lasts. A failure at any step unlinks the temporary and
 * stores the system's message in a per-thread string that ofLastWriteError returns. Temporary
 * names carry the writer's pid, which ofRemoveAbandonedFiles parses to delete only files whose
 * process no longer exists or is this one.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        // An interrupted call is retried; a zero return counts as failure, so the loop cannot spin
        // without progress.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Partial writes advance through the text, e.g. 10 of 25 bytes written leaves 15 for the
        // next call.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh name beside the target; O_EXCL keeps us off anyone else's file and
// the 0666 mode lets the umask decide the permissions as for a plain save.
int openTemporary(const std::string& target, std::string& tmpPath) {
    // Saves may run on more than one thread (the scene's off the main one).
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Names look like "notes.txt.tmp.4213.0"; the shared counter keeps threads of one process
        // apart, the pid keeps processes apart.
        tmpPath = target + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
        int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only an existing name earns another try; any other error returns -1 with errno left for
        // the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string resolveTarget(const std::string& path) {
    std::error_code ec;
    // A path that is not a link, or whose status cannot be read, is used as given.
    if (!fs::is_symlink(path, ec)) return path;
    fs::path real = fs::weakly_canonical(path, ec);
    // If the real path cannot be found, the link's own path is used.
    return ec ? path : real.string();
}

void syncFolder(const std::string& file) {
    std::string dir = fs::path(file).parent_path().string();
    // An empty parent means a bare file name in the working directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The pid of a name "<prefix><pid>.<n>" with both numbers plain decimals, or -1.
long pidOfTemporary(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    std::size_t dot = name.find('.', prefix.size());
    auto digits = [&name](std::size_t from, std::size_t to) {
        // At most nine digits, so the std::stol below cannot overflow a long.
        if (from >= to || to - from > 9) return false;
        for (std::size_t i = from; i < to; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
        }
        return true;
    };
    // With prefix "a.tmp.", "a.tmp.12.3" gives 12, while "a.tmp.12" (no second number) and
    // "a.tmp.x.3" give -1.
    if (dot == std::string::npos || !digits(prefix.size(), dot) || !digits(dot + 1, name.size())) {
        return -1;
    }
    return std::stol(name.substr(prefix.size(), dot - prefix.size()));
}

bool processGone(long pid) {
    if (pid == static_cast<long>(getpid())) return true;
    // Signal 0 only probes; an EPERM reply means the process exists under another user, so its
    // file is kept.
    return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

}  // namespace

bool ofReadFile(const std::string& path, std::string& contents) {
    contents.clear();
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        ofLogNotice() << "files: no file \"" << path << "\"";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        ofLogWarning() << "files: \"" << path << "\" is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    if (in) buffer << in.rdbuf();
    if (!in || in.bad()) {
        ofLogWarning() << "files: cannot read \"" << path << "\"";
        return false;
    }
    contents = buffer.str();
    return true;
}

namespace {
thread_local std::string lastWriteError;
}

std::string ofLastWriteError() {
    return lastWriteError;
}

bool ofWriteFileAtomically(const std::string& path, const std::string& contents) {
    std::string target = resolveTarget(path);
    std::string tmp;
    int fd = openTemporary(target, tmp);
    if (fd < 0) {
        lastWriteError = std::strerror(errno);
        ofLogError() << "files: cannot save \"" << path << "\": " << lastWriteError;
        return false;
    }
    bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
    // errno is taken before close can overwrite it.
    int err = errno;
    // A close error is reported only when nothing failed earlier, so the first cause is the one
    // kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        lastWriteError = std::strerror(err);
        ofLogError() << "files: cannot save \"" << path
                     << "\", the old file is kept: " << lastWriteError;
        return false;
    }
    // Cleared on success so a later query does not report an old failure.
    lastWriteError.clear();
    syncFolder(target);
    return true;
}

int ofRemoveAbandonedTemporaries(const std::string& path) {
    fs::path target(resolveTarget(path));
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    // The prefix matches the names openTemporary makes for this target.
    return ofRemoveAbandonedFiles(folder.string(), target.filename().string() + ".tmp.");
}

int ofRemoveAbandonedFiles(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    int removed = 0;
    // An error opening or advancing the listing ends the scan; files already removed are still
    // counted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = pidOfTemporary(name, prefix);
        // Only names with a parsed pid whose process is gone, and only regular files, are removed.
        if (pid < 0 || !processGone(pid) || !it->is_regular_file(ec)) continue;
        if (fs::remove(it->path(), ec)) {
            ofLogNotice() << "files: removed \"" << it->path().string()
                          << "\", left by an interrupted write";
            removed++;
        }
    }
    return removed;
}
