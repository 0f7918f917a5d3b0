#include "ofFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ofFileLock::~ofFileLock() {
    unlock();
}

ofFileLock::Result ofFileLock::lock(const std::string& path, std::string& error) {
    unlock();
    int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0) {
        error = std::strerror(errno);
        return Result::failed;
    }
    // flock belongs to this open file: a second open, even in this process,
    // is refused while this one holds it.
    int r;
    do {
        r = ::flock(f, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int why = errno;
        ::close(f);
        if (why == EWOULDBLOCK) return Result::heldElsewhere;
        error = std::strerror(why);
        return Result::failed;
    }
    fd = f;
    return Result::locked;
}

void ofFileLock::unlock() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
}
