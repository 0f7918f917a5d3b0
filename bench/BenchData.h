// Where the benchmarks find the shipped data folder: ORBILOOM_DATA_DIR, or a
// "data" folder holding `marker` beside the executable or one of its parents.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace bench {

inline std::filesystem::path findRepoData(const char* marker) {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("ORBILOOM_DATA_DIR")) return env;
    std::error_code ec;
    fs::path dir = fs::canonical("/proc/self/exe", ec).parent_path();
    for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (fs::exists(dir / "data" / marker)) return dir / "data";
    }
    return {};
}

}  // namespace bench
