// Writes the instrument's default data folder: the samples, the sphere
// pictures, the help picture and the font with its licence; or, with --icons,
// the desktop icons drawn from the sphere picture. Every output is a pure
// function of this program and the system fonts, so re-runs give
// byte-identical files.
//
// Usage: orbiloom_datagen <data folder>
//        orbiloom_datagen --icons <folder>   (writes <folder>/hicolor/NxN/apps/)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HelpPicture.h"
#include "Sounds.h"
#include "SphereImages.h"

namespace fs = std::filesystem;

namespace {

const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
const char* kFontCopyright = "/usr/share/doc/fonts-dejavu-core/copyright";

bool writeSamples(const fs::path& dataDir) {
    fs::create_directories(dataDir / "sfx");
    bool ok = true;
    auto shots = makeOneShots();
    for (size_t i = 0; i < shots.size(); ++i) {
        fs::path file = dataDir / "sfx" / (std::to_string(i) + ".wav");
        if (!writeWav16(file.string(), shots[i].samples)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", file.c_str());
            ok = false;
        } else {
            std::printf("%s: %s, %.3f s\n", file.c_str(), shots[i].name.c_str(),
                        shots[i].samples.size() / double(kSampleRate));
        }
    }
    return ok;
}

bool writeSpheres(const fs::path& dataDir) {
    const int size = 1024;
    bool ok =
        writePngRgba((dataDir / "sphereOut.png").string(), size, size, makeSphereOutside(size));
    ok =
        writePngRgba((dataDir / "sphereIn.png").string(), size, size, makeSphereInside(size)) && ok;
    if (!ok) std::fprintf(stderr, "datagen: cannot write the sphere pictures\n");
    return ok;
}

// The shipped font is DejaVu Sans under the name the instrument loads, with
// its licence beside it.
bool writeFont(const fs::path& dataDir) {
    fs::path source = fs::path(kFontDir) / "DejaVuSans.ttf";
    std::error_code error;
    fs::copy_file(source, dataDir / "verdana.ttf", fs::copy_options::overwrite_existing, error);
    std::ifstream copyright(kFontCopyright);
    if (error || !copyright) {
        std::fprintf(stderr, "datagen: cannot copy %s or read %s\n", source.c_str(),
                     kFontCopyright);
        return false;
    }
    std::stringstream text;
    text << copyright.rdbuf();
    std::ofstream licence(dataDir / "verdana.ttf.LICENSE", std::ios::binary);
    licence << "verdana.ttf is a copy of " << source.string()
            << " from the Debian package fonts-dejavu-core; its licence follows.\n\n"
            << text.str();
    return bool(licence);
}

// The sphere picture drawn afresh at each size of the icon theme, so small
// icons are as sharp as large ones.
bool writeIcons(const fs::path& folder) {
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string edge = std::to_string(size);
        const fs::path dir = folder / "hicolor" / (edge + "x" + edge) / "apps";
        std::error_code error;
        fs::create_directories(dir, error);
        const fs::path file = dir / "org.orbiloom.Orbiloom.png";
        if (!writePngRgba(file.string(), size, size, makeSphereOutside(size))) {
            std::fprintf(stderr, "datagen: cannot write %s\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") return writeIcons(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder> | --icons <folder>\n", argv[0]);
        return 2;
    }
    fs::path dataDir = argv[1];
    std::error_code error;
    fs::create_directories(dataDir, error);
    bool ok = writeSamples(dataDir);
    ok = writeSpheres(dataDir) && ok;
    ok = writeHelpPicture((dataDir / "info_p.png").string(), std::string(kFontDir)) && ok;
    ok = writeFont(dataDir) && ok;
    return ok ? 0 : 1;
}
