#pragma once
// The balls of one sphere gathered into square cells, for drawing the
// connections of a sphere with more balls than their pairs could be drawn
// for. The grid is anchored at the sphere's centre; its cells start at the
// side asked for (rounded up to a power of two in world units, so that a
// changing zoom does not shift them) and are doubled until no more than
// maxCells hold balls. O(n log n) time and O(n) memory in the balls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ofMain.h"

class BallClusters {
public:
    struct Cluster {
        ofVec2f centre;  // mean position of its balls, world units
        int count = 0;   // balls in it, at least 1
    };

    // balls and origin in world units; finest: the smallest cell side, > 0.
    // Balls at positions that are not finite are left out.
    void gather(const std::vector<ofVec2f>& balls, ofVec2f origin, float finest,
                std::size_t maxCells);
    const std::vector<Cluster>& clusters() const { return cells; }
    float cellSide() const { return side; }  // world units, of the last gathering

private:
    struct Cell {
        std::uint64_t key;  // column and row, each offset to stay unsigned
        double x, y;        // sums of the positions
        int count;
    };
    void merge();  // cells with equal keys become one, in key order

    std::vector<Cell> scratch;  // kept from frame to frame
    std::vector<Cluster> cells;
    float side = 1;
};
