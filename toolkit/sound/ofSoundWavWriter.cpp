/*
 * Writes 32-bit float WAV files of one or two channels. Samples are packed little-endian into a
 * buffer, which goes to disk with pwrite after the 94-byte header whenever it reaches 64 KiB;
 * updateHeader and close rewrite the header with the sizes so far. Past wavLimit the header
 * becomes RF64, its sizes moved into ds64. The first failure is kept as the system's message, and
 * later calls return it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ofSoundFile.h"

// The largest RIFF size a plain header states; it is a static member, so it applies to every
// writer at once.
std::uint64_t ofSoundWavWriter::wavLimit = 0xffffffffu;

namespace {

// RIFF (or RF64) and WAVE, a 28-byte JUNK chunk that RF64 turns into its ds64
// chunk without moving anything, fmt with the float format, fact, and the
// data chunk's own header: the samples begin at byte 94 in both forms.
constexpr std::size_t headerBytes = 94;
constexpr std::size_t bufferBytes = std::size_t(1) << 16;
constexpr std::uint32_t unknown32 = 0xffffffffu;  // RF64: see ds64

class Header {
public:
    char bytes[headerBytes] = {};

    void tag(const char* four) {
        std::memcpy(bytes + at, four, 4);
        at += 4;
    }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }

private:
    void little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes[at++] = char((v >> (8 * i)) & 0xff);
    }
    std::size_t at = 0;
};

void appendLittleEndian(std::string& out, const float* values, std::size_t n) {
    const std::size_t at = out.size();
    out.resize(at + 4 * n);
    char* p = &out[at];
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b) *p++ = char((bits >> (8 * b)) & 0xff);
    }
}

// Loops over short writes and retries on EINTR. A write of zero bytes is turned into ENOSPC, so
// the caller always has an errno to report, and done counts what reached the file even when the
// write fails.
bool writeAllAt(int fd, const char* p, std::size_t n, off_t at, std::size_t& done) {
    done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd, p + done, n - done, at + off_t(done));
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return false;
        done += std::size_t(w);
    }
    return true;
}

}  // namespace

ofSoundWavWriter::~ofSoundWavWriter() {
    std::string ignored;
    close(ignored);
}

bool ofSoundWavWriter::open(const std::string& path, int sampleRate, int channelCount,
                            std::string& error, Create mode) {
    std::string ignored;
    close(ignored);
    existed = false;
    if (sampleRate <= 0 || channelCount < 1 || channelCount > 2) {
        error = "unsupported format";
        return false;
    }
    // Exclusive mode fails on an existing file, which sets existed; otherwise an existing file is
    // truncated.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Create::exclusive ? O_EXCL : O_TRUNC);
    fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        existed = errno == EEXIST;
        error = std::strerror(errno);
        return false;
    }
    channels = channelCount;
    rate = sampleRate;
    rf64 = false;
    frames = dataBytes = 0;
    buffer.clear();
    // Room above the flush point, because a write appends its samples first and flushes only once
    // past it.
    buffer.reserve(bufferBytes + 4096);
    failure.clear();
    // The header goes out at once, so even an empty recording is a complete file.
    writeHeader();
    if (!failure.empty()) {
        error = failure;
        close(ignored);
        return false;
    }
    return true;
}

bool ofSoundWavWriter::write(const float* interleaved, std::size_t count, std::string& error) {
    if (fd < 0) {
        error = "the file is not open";
        return false;
    }
    // After a failure nothing more is buffered or counted, and each call reports the stored cause.
    if (failure.empty()) {
        appendLittleEndian(buffer, interleaved, count * std::size_t(channels));
        frames += count;
        if (buffer.size() >= bufferBytes) flush();
    }
    if (failure.empty()) return true;
    error = failure;
    return false;
}

bool ofSoundWavWriter::flush() {
    if (buffer.empty() || !failure.empty()) return failure.empty();
    std::size_t done = 0;
    bool ok = writeAllAt(fd, buffer.data(), buffer.size(), off_t(headerBytes + dataBytes), done);
    // The system's cause: no space left, file too large.
    if (!ok) failure = std::strerror(errno);
    // Bytes written before a failure still count; writeHeader rounds them down to whole frames.
    dataBytes += done;
    buffer.clear();
    return ok;
}

void ofSoundWavWriter::updateHeader() {
    if (fd < 0) return;
    flush();
    writeHeader();
}

// Only whole frames count: a write cut short leaves a file that still opens.
void ofSoundWavWriter::writeHeader() {
    const std::uint32_t frameBytes = 4u * std::uint32_t(channels);
    // For stereo, frameBytes is 8, so 1003 bytes on disk give data of 1000 bytes, which is 125
    // frames.
    const std::uint64_t data = dataBytes - dataBytes % frameBytes;
    // Everything after the RIFF size field: 86 header bytes plus the samples.
    const std::uint64_t riff = headerBytes - 8 + data;
    // Once RF64, always: the file never shrinks back.
    rf64 = rf64 || riff > wavLimit;
    Header h;
    h.tag(rf64 ? "RF64" : "RIFF");
    h.u32(rf64 ? unknown32 : std::uint32_t(riff));
    h.tag("WAVE");
    h.tag(rf64 ? "ds64" : "JUNK");
    h.u32(28);
    h.u64(rf64 ? riff : 0);
    h.u64(rf64 ? data : 0);
    h.u64(rf64 ? data / frameBytes : 0);
    h.u32(0);  // no table of other chunk sizes
    h.tag("fmt ");
    h.u32(18);
    h.u16(3);  // IEEE float
    h.u16(std::uint16_t(channels));
    h.u32(std::uint32_t(rate));
    h.u32(std::uint32_t(rate) * frameBytes);
    h.u16(std::uint16_t(frameBytes));
    h.u16(32);
    h.u16(0);
    h.tag("fact");
    h.u32(4);
    h.u32(rf64 ? unknown32 : std::uint32_t(data / frameBytes));
    h.tag("data");
    h.u32(rf64 ? unknown32 : std::uint32_t(data));
    std::size_t done = 0;
    // A header error is recorded only when no earlier failure already holds the cause.
    if (!writeAllAt(fd, h.bytes, headerBytes, 0, done) && failure.empty()) {
        failure = std::strerror(errno);
    }
}

bool ofSoundWavWriter::close(std::string& error) {
    if (fd < 0) return true;
    flush();
    writeHeader();
    if (failure.empty() && ::fsync(fd) != 0) failure = std::strerror(errno);
    if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
    // Cleared even on error, so a second close or the destructor does nothing.
    fd = -1;
    if (failure.empty()) return true;
    error = failure;
    return false;
}
