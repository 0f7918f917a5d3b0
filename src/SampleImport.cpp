/*
 * A single worker thread, started by the first add, takes jobs from a queue guarded by mutex. It
 * runs importFile on each job with the lock released and puts each result in done for takeDone.
 * current holds the name of the file under way, so pending can list it before the queue.
 * requestStop sets stopping and cancel and clears the queue; stop then joins the worker. Each
 * import picks its number only when it runs, so the files of one drop get consecutive numbers.
 */
#include "SampleImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The number of a plain decimal name such as "12.wav" (no leading zeros, no
// other case); -1 for any other name.
int plainNumber(const std::string& name) {
    const std::string ext = ".wav";
    // At most nine digits, so stoi cannot overflow: "999999999.wav" passes, and a ten-digit name
    // gives -1, as does ".wav" alone.
    if (name.size() <= ext.size() || name.size() > ext.size() + 9) return -1;
    if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return -1;
    const std::string digits = name.substr(0, name.size() - ext.size());
    // "012.wav" is refused, while "0.wav" gives 0.
    if (digits.size() > 1 && digits[0] == '0') return -1;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    }
    return std::stoi(digits);
}

std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

}  // namespace

int SampleImport::nextFreeNumber(const std::string& folder, int bankSize) {
    ofDirectory lister;
    const int n = lister.listDir(folder);
    // A negative bankSize counts as 0. With bankSize 8 and 3.wav and 12.wav in the folder, the
    // result is 13.
    int next = std::max(0, bankSize);
    for (int i = 0; i < n; ++i) next = std::max(next, plainNumber(lister.getName(i)) + 1);
    return next;
}

void SampleImport::removeLeftovers(const std::string& folder) {
    ofSoundRemoveAbandonedImports(ofToDataPath(folder));
}

SampleImport::Done SampleImport::importFile(const std::string& file, const std::string& folder,
                                            int bankSize, const std::atomic<bool>* cancel) {
    Done d;
    d.name = fileName(file);
    std::error_code ec;
    // Creation errors are ignored here; a folder that cannot be written fails in the import, which
    // reports it.
    fs::create_directories(ofToDataPath(folder), ec);
    // Numbered at import time, so a file written by the previous job is already counted.
    const int number = nextFreeNumber(folder, bankSize);
    const std::string target = ofToDataPath(folder + "/" + std::to_string(number) + ".wav");
    std::string error;
    if (ofSoundImportAsWav(file, target, error, &d.sound, cancel)) {
        d.number = number;
        d.message = "Added " + d.name + " as sample " + std::to_string(number);
        ofLogNotice() << "samples: " << file << " added as " << target;
    } else {
        d.message = "Not added: " + d.name + " (" + error + ")";
        ofLogWarning() << "samples: " << file << " not added: " << error;
    }
    return d;
}

SampleImport::~SampleImport() {
    stop();
}

void SampleImport::add(std::vector<std::string> files, const std::string& folder, int bankSize) {
    // Equal file names keep their drop order.
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return fileName(a) < fileName(b);
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Once a stop was asked for, no job is queued and no worker is started.
        if (stopping) return;
        for (const std::string& f : files) queue.push_back(Job{f, folder, bankSize});
        for (const std::string& f : files) ofLogNotice() << "samples: adding " << f;
    }
    // Started only once; later adds just wake it.
    if (!worker.joinable()) worker = std::thread([this] { work(); });
    wake.notify_one();
}

std::vector<SampleImport::Done> SampleImport::takeDone() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Done> out;
    // The swap hands the results over and leaves done empty.
    out.swap(done);
    return out;
}

std::vector<std::string> SampleImport::pending() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> names;
    if (!current.empty()) names.push_back(current);
    for (const Job& j : queue) names.push_back(fileName(j.file));
    return names;
}

void SampleImport::requestStop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        queue.clear();
    }
    // Set outside the lock so that the import under way, which holds no lock, sees it.
    cancel = true;
    wake.notify_one();
}

void SampleImport::stop() {
    requestStop();
    if (worker.joinable()) worker.join();
}

void SampleImport::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The predicate covers a wake-up that came before the wait or came spuriously.
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        Job job = queue.front();
        queue.pop_front();
        current = fileName(job.file);
        // Unlocked during the import so that add, takeDone and pending on the main thread never
        // wait for it.
        lock.unlock();
        Done d = importFile(job.file, job.folder, job.bankSize, &cancel);
        lock.lock();
        current.clear();
        // What a stop cut short is not the musician's to see: the program is ending.
        if (!stopping) done.push_back(std::move(d));
    }
}
