#include "ofSoundBuffer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "ofLog.h"
#include "ofSoundPlayer.h"
#include "ofStop.h"

namespace fs = std::filesystem;

namespace {

// Longest sound we decode (an hour at 192 kHz); a damaged header may claim more.
constexpr sf_count_t maxFrames = sf_count_t(192000) * 60 * 60;

// A path as a caller spelled it, with what one stat of it said when it was
// last resolved to a decoded copy.
struct PathEntry {
    std::weak_ptr<const ofSoundBuffer> buffer;
    off_t size = 0;
    long long modifiedNs = 0;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<const ofSoundBuffer>> entries;
    std::unordered_map<std::string, PathEntry> byPath;
    ofSoundLoadLimits limits;
};
Cache& cache() {
    // Leaked so that players destroyed during static destruction still find it.
    static Cache* c = new Cache;
    return *c;
}

void warn(const std::string& path, const std::string& why, std::string* reason) {
    ofLogWarning() << "sound: cannot load \"" << path << "\": " << why;
    if (reason != nullptr) *reason = why;
}

std::size_t bytesOf(const ofSoundBuffer& b) {
    return b.samples.capacity() * sizeof(float);
}

// Memory of every decoded sound some player or voice still holds.
std::size_t heldBytes(Cache& c) {
    std::size_t total = 0;
    for (const auto& entry : c.entries) {
        if (auto held = entry.second.lock()) total += bytesOf(*held);
    }
    return total;
}

// Three significant digits, and whole numbers from 100 on.
std::string threeDigits(double value) {
    std::ostringstream out;
    if (value >= 100) {
        out << std::fixed;
        out.precision(0);
    } else {
        out.precision(3);
    }
    out << value;
    return out.str();
}

std::string minutes(double seconds) {
    return threeDigits(seconds / 60.0) + " minutes";
}

std::string mebibytes(double bytes) {
    return threeDigits(bytes / double(1 << 20)) + " MiB";
}

// Why the sound the header describes is beyond the limits; empty when it is not.
std::string beyondLimits(const SF_INFO& info, std::size_t need, std::size_t held,
                         const ofSoundLoadLimits& limits) {
    double seconds = double(info.frames) / double(info.samplerate);
    if (limits.maxSeconds > 0 && seconds > limits.maxSeconds) {
        return "it lasts " + minutes(seconds) + ", and a sound may last at most " +
               minutes(limits.maxSeconds);
    }
    if (limits.budgetBytes > 0 && (need > limits.budgetBytes || held > limits.budgetBytes - need)) {
        return "its " + mebibytes(double(need)) + " decoded would take the sounds in memory to " +
               mebibytes(double(held) + double(need)) + ", beyond their budget of " +
               mebibytes(double(limits.budgetBytes));
    }
    return "";
}

// Opens without blocking (a FIFO swapped in after the type check would otherwise
// hang on open) and confirms on the open descriptor that it is a regular file.
int openRegular(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// A WAV file cut short still opens (the decoder quietly plays what is there), so
// its data chunk is checked against the bytes the file really holds. False only
// for a RIFF/WAVE file whose data chunk claims more than the file has.
bool riffDataComplete(int fd) {
    struct stat st;
    unsigned char head[12];
    if (::fstat(fd, &st) != 0 || ::pread(fd, head, 12, 0) != 12) return true;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return true;
    std::uint64_t offset = 12, size = std::uint64_t(st.st_size);
    for (int chunk = 0; chunk < 256 && offset + 8 <= size; ++chunk) {
        unsigned char h[8];
        if (::pread(fd, h, 8, off_t(offset)) != 8) return true;
        std::uint64_t length = le32(h + 4);
        if (std::memcmp(h, "data", 4) == 0) return offset + 8 + length <= size;
        offset += 8 + length + (length & 1);
    }
    return true;
}

// A damaged float file may hold NaN or infinity, which would poison the whole
// mix for as long as the voice sounds.
void scrubNonFinite(float* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s[i])) s[i] = 0.0f;
    }
}

// Appends frames read from the file to the padded layout. Mono and stereo are
// kept as they are; with more channels, even channels are folded left and odd
// ones right.
void appendFrames(const float* raw, std::size_t frames, int inChannels, std::vector<float>& out) {
    if (inChannels <= 2) {
        out.insert(out.end(), raw, raw + frames * inChannels);
        return;
    }
    float scale = 1.0f / float((inChannels + 1) / 2);
    for (std::size_t f = 0; f < frames; ++f) {
        float side[2] = {0.0f, 0.0f};
        for (int c = 0; c < inChannels; ++c) side[c & 1] += raw[f * inChannels + c] * scale;
        out.insert(out.end(), side, side + 2);
    }
}

int outChannels(const SF_INFO& info) {
    return info.channels == 1 ? 1 : 2;
}

// What the decoded copy of the sound the header describes takes.
std::size_t decodedBytes(const SF_INFO& info) {
    std::size_t frames =
        std::size_t(info.frames) + ofSoundBuffer::leadFrames + ofSoundBuffer::tailFrames;
    return frames * std::size_t(outChannels(info)) * sizeof(float);
}

enum class ReadResult { done, damaged, stopped };

// An import on a worker thread asks its own flag; loads on the main thread ask
// whether the program is ending.
bool stopAsked(const std::atomic<bool>* cancel) {
    return cancel != nullptr ? cancel->load(std::memory_order_relaxed) : ofStopRequested();
}

// Reads every frame in chunks. A damaged header may claim far more frames than
// the file holds, so memory grows with what is really read, unless the claim
// has passed a memory budget: then the whole copy is reserved at once, which
// spares the doubling growth of a long sound and its peak of two copies.
ReadResult readFrames(SNDFILE* sf, const SF_INFO& info, bool reserveClaim, ofSoundBuffer& out,
                      const std::atomic<bool>* cancel) {
    const sf_count_t chunkFrames = std::max(1, (1 << 18) / info.channels);  // 1 MiB of input
    out.channels = outChannels(info);
    if (reserveClaim) out.samples.reserve(decodedBytes(info) / sizeof(float));
    out.samples.assign(ofSoundBuffer::leadFrames * out.channels, 0.0f);
    std::vector<float> raw(std::size_t(chunkFrames) * info.channels);
    for (sf_count_t done = 0; done < info.frames;) {
        // A long sound takes seconds; a program asked to end must not wait for it.
        if (stopAsked(cancel)) return ReadResult::stopped;
        sf_count_t want = std::min(chunkFrames, info.frames - done);
        if (sf_readf_float(sf, raw.data(), want) != want) return ReadResult::damaged;
        appendFrames(raw.data(), std::size_t(want), info.channels, out.samples);
        done += want;
    }
    out.samples.resize(out.samples.size() + ofSoundBuffer::tailFrames * out.channels, 0.0f);
    out.samples.shrink_to_fit();
    scrubNonFinite(out.samples.data(), out.samples.size());
    return ReadResult::done;
}

// The sound itself, from an open file whose header has been read.
std::shared_ptr<ofSoundBuffer> decodeFrames(const std::string& path, SNDFILE* sf,
                                            const SF_INFO& info, const ofSoundLoadLimits& limits,
                                            std::size_t held, std::string* reason,
                                            const std::atomic<bool>* cancel) {
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 1) {
        warn(path, "holds no sound", reason);
        return nullptr;
    }
    if (info.frames > maxFrames) {
        warn(path, "too long to hold in memory", reason);
        return nullptr;
    }
    std::string beyond = beyondLimits(info, decodedBytes(info), held, limits);
    if (!beyond.empty()) {
        warn(path, beyond, reason);
        return nullptr;
    }
    auto buf = std::make_shared<ofSoundBuffer>();
    ReadResult read = readFrames(sf, info, limits.budgetBytes > 0, *buf, cancel);
    if (read == ReadResult::stopped) {
        warn(path, cancel != nullptr ? "stopped" : "stopped, the program is ending", reason);
        return nullptr;
    }
    if (read == ReadResult::damaged || sf_error(sf) != SF_ERR_NO_ERROR) {
        warn(path, "truncated or damaged", reason);
        return nullptr;
    }
    buf->sampleRate = info.samplerate;
    buf->frames = std::size_t(info.frames);
    return buf;
}

// Extensions of the formats the sound library reads, lower case. Headerless
// formats are left out: nothing in such a file says how to read it.
std::set<std::string> soundExtensions() {
    std::set<std::string> found;
    int count = 0;
    for (int command : {SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_SIMPLE_FORMAT_COUNT}) {
        sf_command(nullptr, command, &count, sizeof count);
        int get =
            command == SFC_GET_FORMAT_MAJOR_COUNT ? SFC_GET_FORMAT_MAJOR : SFC_GET_SIMPLE_FORMAT;
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO format{};
            format.format = i;
            if (sf_command(nullptr, get, &format, sizeof format) == 0 && format.extension) {
                found.insert(format.extension);
            }
        }
    }
    found.erase("raw");
    found.erase("vox");
    // The short spelling in common use.
    if (found.count("aiff")) found.insert("aif");
    return found;
}

std::shared_ptr<ofSoundBuffer> decode(const std::string& path, const ofSoundLoadLimits& limits,
                                      std::size_t held, std::string* reason,
                                      const std::atomic<bool>* cancel = nullptr) {
    int fd = openRegular(path);
    if (fd < 0) {
        warn(path, "not a readable regular file", reason);
        return nullptr;
    }
    if (!riffDataComplete(fd)) {
        ::close(fd);
        warn(path, "truncated (its sound data ends early)", reason);
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* sf = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!sf) {
        warn(path, std::string("not a sound file (") + sf_strerror(nullptr) + ")", reason);
        return nullptr;
    }
    std::shared_ptr<ofSoundBuffer> buf = decodeFrames(path, sf, info, limits, held, reason, cancel);
    sf_close(sf);
    return buf;
}

std::shared_ptr<const ofSoundBuffer> resolveAndLoad(const std::string& path, std::string* reason) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        warn(path, fs::exists(path, ec) ? "not a regular file" : "no such file", reason);
        return nullptr;
    }
    std::string key = fs::canonical(path, ec).string();
    if (ec) key = path;
    std::uintmax_t size = fs::file_size(key, ec);
    std::int64_t time = fs::last_write_time(key, ec).time_since_epoch().count();

    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        it = it->second.expired() ? c.entries.erase(it) : std::next(it);
    }
    auto found = c.entries.find(key);
    if (found != c.entries.end()) {
        auto shared = found->second.lock();
        if (shared && shared->fileSize == size && shared->fileTime == time) return shared;
    }
    std::shared_ptr<ofSoundBuffer> buf = decode(key, c.limits, heldBytes(c), reason);
    if (!buf) return nullptr;
    buf->path = key;
    buf->fileSize = size;
    buf->fileTime = time;
    c.entries[key] = buf;
    return buf;
}

long long modifiedNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Many players of one file (a scene of thousands of balls) ask by the same
// path again and again; one stat tells whether the file is still the one
// decoded, where resolving the path afresh costs a system call per folder.
std::shared_ptr<const ofSoundBuffer> sameFileAgain(const std::string& path, struct stat& st) {
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto found = c.byPath.find(path);
    if (found == c.byPath.end() || found->second.size != st.st_size ||
        found->second.modifiedNs != modifiedNs(st)) {
        return nullptr;
    }
    return found->second.buffer.lock();
}

void rememberPath(const std::string& path, const struct stat& st,
                  const std::shared_ptr<const ofSoundBuffer>& buf) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.byPath.begin(); it != c.byPath.end();) {
        it = it->second.buffer.expired() ? c.byPath.erase(it) : std::next(it);
    }
    c.byPath[path] = {buf, st.st_size, modifiedNs(st)};
}

thread_local int batchDepth = 0;
thread_local std::unordered_map<std::string, std::shared_ptr<const ofSoundBuffer>> batchLoaded;

}  // namespace

ofSoundLoadBatch::ofSoundLoadBatch() {
    ++batchDepth;
}

ofSoundLoadBatch::~ofSoundLoadBatch() {
    if (--batchDepth == 0) batchLoaded.clear();
}

std::shared_ptr<const ofSoundBuffer> ofSoundLoadBuffer(const std::string& path, std::string* why) {
    if (batchDepth > 0) {
        auto found = batchLoaded.find(path);
        if (found != batchLoaded.end()) {
            if (!found->second && why != nullptr) *why = "could not be loaded";
            return found->second;
        }
    }
    struct stat st {};
    auto buf = sameFileAgain(path, st);
    if (!buf) {
        buf = resolveAndLoad(path, why);
        // Only a stat taken before the load can vouch for what was loaded.
        if (buf && st.st_mode != 0) rememberPath(path, st, buf);
    }
    if (batchDepth > 0) batchLoaded[path] = buf;
    return buf;
}

std::shared_ptr<ofSoundBuffer> ofSoundDecodeFile(const std::string& path, std::string* why,
                                                 const std::atomic<bool>* cancel) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        warn(path, fs::exists(path, ec) ? "not a regular file" : "no such file", why);
        return nullptr;
    }
    ofSoundLoadLimits limits;
    std::size_t held = 0;
    {
        // Held only to read the limits and what is held: a long decode must
        // not keep the main thread's loads waiting.
        Cache& c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        limits = c.limits;
        held = heldBytes(c);
    }
    return decode(path, limits, held, why, cancel);
}

void ofSoundRememberBuffer(const std::string& path, const std::shared_ptr<ofSoundBuffer>& buffer) {
    std::error_code ec;
    std::string key = fs::canonical(path, ec).string();
    if (ec) return;
    std::uintmax_t size = fs::file_size(key, ec);
    if (ec) return;
    std::int64_t time = fs::last_write_time(key, ec).time_since_epoch().count();
    if (ec) return;
    buffer->path = key;
    buffer->fileSize = size;
    buffer->fileTime = time;
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries[key] = buffer;
}

void ofSoundSetLoadLimits(const ofSoundLoadLimits& limits) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.limits = limits;
}

std::size_t ofSoundDecodedBytes() {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return heldBytes(c);
}

bool ofSoundIsSoundFileName(const std::string& name) {
    static const std::set<std::string> extensions = soundExtensions();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string extension = name.substr(dot + 1);
    for (char& ch : extension) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return extensions.count(extension) > 0;
}
