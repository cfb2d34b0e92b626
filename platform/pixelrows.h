// Conversions between rows of 0xAARRGGBB words and rows of Blue, Green, Red
// byte triples, shared by the bitmap, the canvas and the DIB routines.
// Private to the platform library.
#pragma once

#include <cstdint>

namespace platform {

// N words to N triples, alpha dropped.
void PackRow(const uint32_t* In, uint8_t* Out, int32_t N);
// N triples to N opaque words.
void UnpackRow(const uint8_t* In, uint32_t* Out, int32_t N);

}  // namespace platform
