#pragma once
// Sound files dropped on the window join the sample bank without holding up
// the frames. A worker thread decodes each file and writes it into the
// musician's sample folder as N.wav, with N past every sector the bank has and every
// numbered file in the folder, so the sectors that scenes already use keep
// their sounds; the main thread hands files over with add() and collects
// what is done with takeDone(), once a frame. Stopping (at the end of the
// program) cancels the file under way within a moment and leaves nothing of it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ofMain.h"

class SampleImport {
public:
    struct Done {
        std::string name;     // the dropped file's name, without its folder
        int number = -1;      // of the new sample; -1 when the file was not added
        std::string message;  // one line for the musician
        // The decoded sound, already the cache's copy of the new file: kept
        // until the bank has loaded it, which then decodes nothing.
        std::shared_ptr<const ofSoundBuffer> sound;
    };

    SampleImport() = default;
    ~SampleImport();  // stop()
    SampleImport(const SampleImport&) = delete;
    SampleImport& operator=(const SampleImport&) = delete;

    // Main thread. Queues the files of one drop (full paths), added in name
    // order after those queued before; folder absolute or relative to the
    // data folder; bankSize: the sectors the bank has now.
    void add(std::vector<std::string> files, const std::string& folder, int bankSize);
    // Main thread: the files finished since the last call, in order.
    std::vector<Done> takeDone();
    // Main thread: names of the files queued or under way, in order.
    std::vector<std::string> pending() const;
    // Asks the file under way to stop and forgets the queue, without waiting.
    void requestStop();
    // The same, then waits for the worker: the file under way is gone.
    void stop();

    // Imports one file on the calling thread; a set *cancel stops it.
    static Done importFile(const std::string& file, const std::string& folder, int bankSize,
                           const std::atomic<bool>* cancel = nullptr);
    // The larger of bankSize and one past the highest plain decimal name
    // ("12.wav") in the folder. Named files fill the bank's free sectors, so
    // a number below the bank's size would move one of them.
    static int nextFreeNumber(const std::string& folder, int bankSize);
    // Removes the half-made copies that imports killed with their program left
    // in the folder (absolute or relative to the data folder). At start,
    // before the bank loads.
    static void removeLeftovers(const std::string& folder);

private:
    struct Job {
        std::string file, folder;
        int bankSize;
    };
    void work();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;   // waiting, in order
    std::string current;     // name of the file under way; empty when none
    std::vector<Done> done;  // finished, not yet taken
    std::atomic<bool> cancel{false};
    bool stopping = false;
    std::thread worker;  // started by the first add()
};
