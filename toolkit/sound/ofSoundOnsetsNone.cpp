// Reports no impacts, for a mixer that does not list them: weak, so that the
// mixer's own list takes its place wherever it is built in.
#include "ofSoundOnsets.h"

__attribute__((weak)) int ofSoundBlockOnsets(const ofSoundOnset** onsets) {
    *onsets = nullptr;
    return 0;
}
