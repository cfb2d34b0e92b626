// Private helpers of the operations that give the picture a new size.
#pragma once

#include <cstdint>

#include <glarion/glarion.h>

namespace glarion {

// An uninitialised 24-bit buffer for a Width x Height picture (both at least
// 1), its header filled as the control fills its own. Raises
// platform::EOutOfMemory when the buffer would exceed 2^31 - 1 bytes.
TWorkBuffer NewPictureBuffer(int64_t Width, int64_t Height);

}  // namespace glarion
