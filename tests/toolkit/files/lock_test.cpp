// The exclusive claim on a file: one holder at a time, in this process or
// another, and none left behind by a holder that ended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDataFolder.h"
#include "ofFileLock.h"

TEST(FileLock, OneHolderAtATimeUntilItLetsGoOrEnds) {
    TempDataFolder data;
    const std::string path = data.path(".scene.lock");
    std::string error;
    ofFileLock first, second;
    ASSERT_EQ(first.lock(path, error), ofFileLock::Result::locked) << error;
    EXPECT_EQ(second.lock(path, error), ofFileLock::Result::heldElsewhere);
    EXPECT_FALSE(second.isLocked());

    // Another process is refused as well.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ofFileLock theirs;
        std::string why;
        _exit(theirs.lock(path, why) == ofFileLock::Result::heldElsewhere ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.unlock();
    EXPECT_EQ(second.lock(path, error), ofFileLock::Result::locked) << error;
    second.unlock();

    // A holder that ends without letting go (killed) leaves nothing behind.
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ofFileLock theirs;
        std::string why;
        if (theirs.lock(path, why) != ofFileLock::Result::locked) _exit(1);
        _exit(0);  // no destructor runs
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first.lock(path, error), ofFileLock::Result::locked) << error;
}

TEST(FileLock, AFolderThatCannotHoldTheFileFailsWithAReason) {
    TempDataFolder data;
    ofFileLock lock;
    std::string error;
    EXPECT_EQ(lock.lock(data.path("missing/.scene.lock"), error), ofFileLock::Result::failed);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(lock.isLocked());
}
