/*
 * Groups ball positions into square grid cells anchored at an origin, coarsening until few enough
 * cells hold balls. gather picks a power-of-two cell side, keys each finite ball by its packed
 * column and row, then merges equal keys and halves every key until the cell count fits. Cells
 * carry position sums and counts in the reused scratch vector, and cells ends up with one mean
 * centre per occupied cell.
 */
#include "BallClusters.h"

#include <algorithm>
#include <cmath>

namespace {

// Column and row of a cell are kept as 32-bit numbers offset by 2^31; halving
// both (one step coarser) keeps every cell's balls together.
constexpr double offset = 2147483648.0;
constexpr double maxIndex = 1073741824.0;  // 2^30, well inside the offset

// Packs the offset column into the high 32 bits and the offset row into the low 32, so sorting by
// key orders cells by column, then row.
std::uint64_t keyOf(double column, double row) {
    return (std::uint64_t(column + offset) << 32) | std::uint64_t(row + offset);
}

std::uint64_t halved(std::uint64_t key) {
    // Halves column and row separately, so two neighbouring cells of one coarser cell get equal
    // keys.
    return ((key >> 33) << 32) | ((key & 0xffffffffu) >> 1);
}

}  // namespace

void BallClusters::gather(const std::vector<ofVec2f>& balls, ofVec2f origin, float finest,
                          std::size_t maxCells) {
    scratch.clear();
    cells.clear();
    double extent = 0;
    for (const ofVec2f& b : balls) {
        if (!std::isfinite(b.x) || !std::isfinite(b.y)) continue;
        extent = std::max(
            {extent, std::fabs(double(b.x) - origin.x), std::fabs(double(b.y) - origin.y)});
    }
    // The smallest power of two not below finest, for example 3 becomes 4, then doubled until the
    // farthest ball's index stays under 2^30.
    double s = std::exp2(std::ceil(std::log2(std::max(double(finest), 1e-6))));
    while (extent / s >= maxIndex) s *= 2;
    for (const ofVec2f& b : balls) {
        if (!std::isfinite(b.x) || !std::isfinite(b.y)) continue;
        const double column = std::floor((double(b.x) - origin.x) / s);
        const double row = std::floor((double(b.y) - origin.y) / s);
        scratch.push_back({keyOf(column, row), double(b.x), double(b.y), 1});
    }
    merge();
    // A maxCells of 0 is treated as 1; with no finite balls the loop is skipped and cells stays
    // empty.
    while (scratch.size() > std::max<std::size_t>(maxCells, 1)) {
        for (Cell& c : scratch) c.key = halved(c.key);
        s *= 2;
        merge();
    }
    side = float(s);
    cells.reserve(scratch.size());
    for (const Cell& c : scratch) {
        // Every merged cell has a count of at least 1, so the mean never divides by zero.
        cells.push_back({ofVec2f(float(c.x / c.count), float(c.y / c.count)), c.count});
    }
}

void BallClusters::merge() {
    std::sort(scratch.begin(), scratch.end(),
              [](const Cell& a, const Cell& b) { return a.key < b.key; });
    // Sorted equal keys sit together and fold into the last kept cell, so keys 5, 5, 7 leave two
    // cells.
    std::size_t out = 0;
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        if (out > 0 && scratch[out - 1].key == scratch[i].key) {
            scratch[out - 1].x += scratch[i].x;
            scratch[out - 1].y += scratch[i].y;
            scratch[out - 1].count += scratch[i].count;
        } else {
            scratch[out++] = scratch[i];
        }
    }
    scratch.resize(out);
}
