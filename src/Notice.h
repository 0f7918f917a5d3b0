#pragma once
// Short messages for the musician in the bottom left corner of the window
// (a sample that could not be added, a recording that stopped), each shown
// for a few seconds and then faded out, and below them the lines of what is
// going on ("Adding kick.wav…"), shown whole for as long as it lasts. Main thread.
#include <string>
#include <vector>

#include "ofMain.h"

class Notice {
public:
    static constexpr long long showMillis = 6000;  // fully visible
    static constexpr long long fadeMillis = 1000;  // then fading out
    static constexpr std::size_t maxLines = 6;     // older lines give way

    struct Line {
        std::string text;
        long long shownAt;  // ms of the toolkit clock
    };
    std::vector<Line> lines;           // oldest first
    std::vector<std::string> ongoing;  // set by their owner, drawn after the lines

    void show(const std::string& text);
    void update();  // forgets lines that have faded out
    // A line whose row meets one of keepClear (window px: the corner's marks
    // and indicators) is shortened to end gap px before it.
    void draw(const std::vector<ofRectangle>& keepClear = {});
    static constexpr float gap = 4;

    // 0..1: how visible a line shown at shownAt is at now.
    static float opacity(long long shownAt, long long now);
};
