// The resampler's AVX2 packs, built with AVX2 enabled; the mixer calls in only
// when the processor has it. Nothing else may live here: code of this unit
// would not run on a processor without AVX2.
#include "ofSoundResample.h"

#if defined(__AVX2__)

int ofsound::mixLanesAvx2(const float* d, int channels, int bus, std::uint64_t& pos,
                          std::uint64_t step, float gain, float* out, int n) {
    if (channels == 2) return mixLanes<Avx2Pack, 2, 2>(d, pos, step, gain, out, n);
    if (bus == 2) return mixLanes<Avx2Pack, 1, 2>(d, pos, step, gain, out, n);
    return mixLanes<Avx2Pack, 1, 1>(d, pos, step, gain, out, n);
}

#endif
