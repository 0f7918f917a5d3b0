// Feeds arbitrary bytes as "orbiloom.dat" to the scene reader, then lets the
// scene run a few frames and write itself again. Any crash, hang or sanitizer
// report is a finding.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Orbiloom.h"
#include "Sphere.h"
#include "ofMain.h"

namespace {

std::filesystem::path dataDir;

// The tunables and start view that Orbiloom::setup gives before it reads the file.
void setUpScene(Orbiloom& scene) {
    Orbiloom::setClassTunables();
    scene.setupStartView();
}

bool setUpOnce() {
    // tmpfs when there is one: the reader's saves flush to disk.
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/orbiloom-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    dataDir = pattern;
    ofSetDataPathRoot(dataDir.string());
    ofAppStateSetWindowSize(1280, 720);
    ofAppStateSetMeasuredFrameRate(60);
    ofTestSetElapsedTimeMillis(1000);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    });
    return true;
}

std::string readScene() {
    std::ifstream in(dataDir / "orbiloom.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The written file without its view: everything after the first </tView>.
std::string spheresOf(const std::string& scene) {
    const std::string end = "</tView>\n";
    std::size_t at = scene.find(end);
    return at == std::string::npos ? scene : scene.substr(at + end.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = setUpOnce();
    (void)ready;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
    {
        std::ofstream out(dataDir / "orbiloom.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        Orbiloom scene;
        setUpScene(scene);
        scene.load();
        for (int frame = 0; frame < 3; frame++) {
            ofTestAdvanceMillis(400);
            for (Sphere* s : scene.spheres) {
                s->setVolume(0.5f);
                s->update();
            }
        }
        scene.save();
    }
    // Whatever was read, the file now written must read back into the same
    // spheres: reading it and writing it again gives the same bytes. The view
    // is left out: it is kept only as two six-digit anchors, so its scale can
    // move in the last digit, and at the canvas bounds that moves the anchors.
    std::string first = spheresOf(readScene());
    {
        Orbiloom scene;
        setUpScene(scene);
        scene.load();
        scene.save();
    }
    if (spheresOf(readScene()) != first) abort();
    return 0;
}
