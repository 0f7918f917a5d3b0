#pragma once
// Writes scene copies on a thread of its own, so that saving a large scene
// (10,000 spheres print 20 MB) never holds up a frame. Each write is the same
// atomic one as a save on the main thread: beside the old file, then renamed
// over it. A copy that has not started yet gives way to a newer one, so the
// file ends as the latest copy. Its owner finishes before it writes the file
// itself or turns to another file, and calls everything from one thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "SceneCopy.h"

class SceneWriter {
public:
    SceneWriter() = default;
    ~SceneWriter();  // finishes what was asked for
    SceneWriter(const SceneWriter&) = delete;
    SceneWriter& operator=(const SceneWriter&) = delete;

    // path: absolute. Returns at once.
    void write(const std::string& path, SceneCopy copy);
    // Waits until every write asked for has ended.
    void finish();
    bool busy();  // a write is waiting or under way

    struct Result {
        std::string path;
        std::string error;  // "" when the file was written
    };
    // The latest write that ended since the last call, if any.
    std::optional<Result> takeResult();

private:
    struct Job {
        std::string path;
        SceneCopy copy;
    };
    void run();
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::optional<Job> pending;
    bool writing = false;
    bool stopping = false;
    std::optional<Result> result;
    std::thread thread;
};
