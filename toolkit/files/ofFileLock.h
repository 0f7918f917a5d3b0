#pragma once
// An exclusive claim on a file between processes: while one object holds it,
// no other (in this process or another) gets it. The system lets go when the
// holder ends, however it ends, so a crash leaves no stale claim. The lock
// file itself stays; it holds nothing.
#include <string>

class ofFileLock {
public:
    enum class Result {
        locked,         // this object holds it now
        heldElsewhere,  // another holder has it
        failed,         // the lock file cannot be made or locked (error says why)
    };

    ofFileLock() = default;
    ~ofFileLock();  // lets go
    ofFileLock(const ofFileLock&) = delete;
    ofFileLock& operator=(const ofFileLock&) = delete;

    // Never waits. The file is created when missing.
    Result lock(const std::string& path, std::string& error);
    void unlock();
    bool isLocked() const { return fd >= 0; }

private:
    int fd = -1;
};
