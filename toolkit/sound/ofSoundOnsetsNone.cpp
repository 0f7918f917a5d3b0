// Until the mixer reports the impacts of each block, there are none to report.
#include "ofSoundOnsets.h"

int ofSoundBlockOnsets(const ofSoundOnset** onsets) {
    *onsets = nullptr;
    return 0;
}
