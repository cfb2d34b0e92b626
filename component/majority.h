// Vector kernels for the majority loops (Erode, Dilate, Median), chosen at
// run time by what the processor runs. Each kernel has the shape of the
// plane loops it stands in for: channel planes of the rows below (B0, G0,
// R0), own (B1 ...) and above (B2 ...), indexed by column, results for the
// columns 1 .. N written to OB, OG, OR from column 1 on; the planes hold
// N + 2 columns. Results are byte for byte those of the plane loops.
#pragma once

#include <cstdint>

namespace glarion {

using TPlaneKernel = void (*)(const uint8_t* B0, const uint8_t* G0, const uint8_t* R0, const uint8_t* B1,
                              const uint8_t* G1, const uint8_t* R1, const uint8_t* B2, const uint8_t* G2,
                              const uint8_t* R2, uint8_t* OB, uint8_t* OG, uint8_t* OR, int32_t N);

enum class TVectorLevel : int32_t { Baseline, Avx2, Avx512 };

// The widest level both the build and the processor have.
TVectorLevel CpuVectorLevel();

// Caps the level the operations use (the tests run every level the
// processor has); CpuVectorLevel() lifts the cap.
void LimitVectorLevel(TVectorLevel Level);

// The kernels for the level in use; nullptr at the baseline, where the
// operation runs its own plane loop.
struct TMajorityKernels {
    TPlaneKernel Erode, Dilate, Median;
};
const TMajorityKernels* MajorityKernels();

// The kernels of each level, built in files of their own with that level's
// instructions; call them only where CpuVectorLevel() allows.
extern const TMajorityKernels kMajorityAvx2;
extern const TMajorityKernels kMajorityAvx512;

}  // namespace glarion
