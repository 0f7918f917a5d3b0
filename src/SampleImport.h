#pragma once
// Sound files dropped on the window join the sample bank. Each is decoded and
// written into the musician's sample folder as N.wav, with N past every sector the bank
// has and every numbered file in the folder, so the sectors that scenes
// already use keep their sounds. Main thread.
#include <string>
#include <vector>

class SampleImport {
public:
    struct Result {
        std::vector<int> added;             // numbers of the new samples, in the order added
        std::vector<std::string> messages;  // one line per file, for the musician
    };

    // files: full paths, added in name order; folder absolute or relative to
    // the data folder; bankSize: the sectors the bank has now. A file that cannot be
    // read or holds no sound is left out with its reason.
    static Result importFiles(std::vector<std::string> files, const std::string& folder,
                              int bankSize);
    // The larger of bankSize and one past the highest plain decimal name
    // ("12.wav") in the folder. Named files fill the bank's free sectors, so
    // a number below the bank's size would move one of them.
    static int nextFreeNumber(const std::string& folder, int bankSize);
};
