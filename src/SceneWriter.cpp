/*
 * Runs one writer thread, started on the first write, which takes the single pending job, turns
 * its copy into text and writes the file atomically, then stores the outcome for takeResult. The
 * mutex guards pending, writing, stopping and result; wake rouses the thread for a new job or a
 * stop, and idle tells finish that nothing waits or runs.
 */
#include "SceneWriter.h"

#include <utility>

#include "ofMain.h"

SceneWriter::~SceneWriter() {
    // Finishing before stopping means the join below comes only after every requested write has
    // ended.
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

void SceneWriter::write(const std::string& path, SceneCopy copy) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Assigning over pending drops an earlier job that has not started yet.
        pending = Job{path, std::move(copy)};
        if (!thread.joinable()) thread = std::thread(&SceneWriter::run, this);
    }
    wake.notify_all();
}

void SceneWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return !pending && !writing; });
}

bool SceneWriter::busy() {
    std::lock_guard<std::mutex> lock(mutex);
    return pending || writing;
}

std::optional<SceneWriter::Result> SceneWriter::takeResult() {
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<Result> taken = std::move(result);
    result.reset();
    return taken;
}

void SceneWriter::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return pending || stopping; });
        // Stopping ends the loop only when no job waits.
        if (!pending) return;
        Job job = std::move(*pending);
        pending.reset();
        writing = true;
        // Unlocked during the file work, so write, busy and takeResult don't wait for the disk.
        lock.unlock();
        Result done{job.path, ""};
        // The copy goes with the job, before the next one may be taken.
        const std::string text = job.copy.text();
        job.copy = SceneCopy();
        if (!ofWriteFileAtomically(job.path, text)) {
            done.error = ofLastWriteError();
            if (done.error.empty()) done.error = "the file could not be written";
        }
        lock.lock();
        // An untaken earlier result is overwritten; only the latest survives.
        result = std::move(done);
        writing = false;
        idle.notify_all();
    }
}
