#pragma once
// Two frames read back (RGBA, W x H, top row first) compared as a person sees them: a change
// counts where it is large over an area, not where one pixel moved a little.
// The signed difference of each colour channel is blurred over three pixels
// each way ([1 2 1] across and down), which a scattered change of single
// pixels does not survive and a shifted edge, a missing line or a changed
// area does. Separately, pixels off by 32 levels or more that touch (8-way)
// form groups: a piece of a line or an edge gone shows as a group.
// A frame passes when at most 0.05 % of its pixels have a blurred difference
// of 16 levels or more and no group holds 6 pixels or more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct SeenDifference {
    std::size_t pixels = 0;        // in the frame
    std::size_t differing = 0;     // pixels with any channel changed at all
    int largestChange = 0;         // levels, 0..255, over all channels
    std::size_t blurred = 0;       // pixels whose blurred difference is 16 levels or more
    double blurredLargest = 0;     // levels
    std::size_t largestGroup = 0;  // pixels in the largest group off by 32 levels or more
    std::string groups;            // the largest groups' sizes and boxes
    std::vector<char> marks;       // per pixel: 1 blurred, 2 in a group of 6 or more, 3 both

    static constexpr double blurredLevel = 16, shareAllowed = 0.0005;
    static constexpr int groupLevel = 32;
    static constexpr std::size_t groupSeen = 6;

    double blurredShare() const { return pixels ? double(blurred) / double(pixels) : 0; }
    bool seen() const { return blurredShare() > shareAllowed || largestGroup >= groupSeen; }
    std::string summary() const {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%.3f %% of pixels changed (up to %d levels), %.4f %% blurred to 16 "
                      "levels or more (up to %.1f), largest group off by 32 or more: %zu px",
                      100.0 * double(differing) / double(pixels ? pixels : 1), largestChange,
                      100.0 * blurredShare(), blurredLargest, largestGroup);
        return text + (groups.empty() ? "" : ";" + groups);
    }
};

inline SeenDifference seenDifference(const std::vector<unsigned char>& a,
                                     const std::vector<unsigned char>& b, int w, int h) {
    SeenDifference out;
    const std::size_t n = std::size_t(w) * h;
    out.pixels = n;
    out.marks.assign(n, 0);
    if (a.size() < 4 * n || b.size() < 4 * n) {
        out.largestGroup = n;
        out.groups = " frames of the wrong size";
        return out;
    }
    std::vector<char> off(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[4 * i + c] - b[4 * i + c]));
        out.differing += most > 0;
        out.largestChange = std::max(out.largestChange, most);
        off[i] = most >= SeenDifference::groupLevel;
    }
    // The blur, channel by channel, of the signed difference; edges clamp.
    std::vector<int> d(n), across(n);
    std::vector<double> worst(n, 0);
    for (int c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < n; ++i) d[i] = int(a[4 * i + c]) - int(b[4 * i + c]);
        for (int y = 0; y < h; ++y) {
            const int* row = d.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                across[std::size_t(y) * w + x] =
                    row[std::max(x - 1, 0)] + 2 * row[x] + row[std::min(x + 1, w - 1)];
            }
        }
        for (int y = 0; y < h; ++y) {
            const int* up = across.data() + std::size_t(std::max(y - 1, 0)) * w;
            const int* mid = across.data() + std::size_t(y) * w;
            const int* down = across.data() + std::size_t(std::min(y + 1, h - 1)) * w;
            for (int x = 0; x < w; ++x) {
                const double v = std::abs(up[x] + 2 * mid[x] + down[x]) / 16.0;
                double& wv = worst[std::size_t(y) * w + x];
                wv = std::max(wv, v);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        out.blurredLargest = std::max(out.blurredLargest, worst[i]);
        if (worst[i] >= SeenDifference::blurredLevel) {
            ++out.blurred;
            out.marks[i] |= 1;
        }
    }
    // Groups of pixels off by 32 levels or more.
    struct Group {
        std::size_t size;
        int x0, y0, x1, y1;
    };
    std::vector<Group> found;
    std::vector<std::size_t> stack, members;
    for (std::size_t start = 0; start < n; ++start) {
        if (!off[start]) continue;
        Group g{0, w, h, 0, 0};
        members.clear();
        off[start] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
            ++g.size;
            g.x0 = std::min(g.x0, x), g.y0 = std::min(g.y0, y);
            g.x1 = std::max(g.x1, x), g.y1 = std::max(g.y1, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const std::size_t j = std::size_t(ny) * w + nx;
                    if (!off[j]) continue;
                    off[j] = 0;
                    stack.push_back(j);
                }
            }
        }
        if (g.size >= SeenDifference::groupSeen) {
            for (std::size_t i : members) out.marks[i] |= 2;
        }
        found.push_back(g);
    }
    std::sort(found.begin(), found.end(),
              [](const Group& p, const Group& q) { return p.size > q.size; });
    if (!found.empty()) out.largestGroup = found[0].size;
    for (std::size_t i = 0; i < found.size() && i < 5 && found[i].size > 1; ++i) {
        const Group& g = found[i];
        out.groups += " " + std::to_string(g.size) + " px in (" + std::to_string(g.x0) + "," +
                      std::to_string(g.y0) + ")-(" + std::to_string(g.x1) + "," +
                      std::to_string(g.y1) + ")";
    }
    return out;
}

// The frame in grey with what is seen marked (blurred: yellow, groups: red),
// as a PPM in the temporary folder; returns its path.
inline std::string writeSeenDifference(const std::string& name,
                                       const std::vector<unsigned char>& frame, int w, int h,
                                       const SeenDifference& d) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orbiloom-seen-" + name + ".ppm")).string();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            const unsigned char grey = static_cast<unsigned char>(frame[4 * i] / 2 + 64);
            unsigned char px[3] = {grey, grey, grey};
            if (d.marks[i] & 2) {
                px[0] = 255, px[1] = 0, px[2] = 0;
            } else if (d.marks[i] & 1) {
                px[0] = 255, px[1] = 220, px[2] = 0;
            }
            out.write(reinterpret_cast<const char*>(px), 3);
        }
    }
    return path;
}
