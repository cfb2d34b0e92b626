// Checks on a picture file's bytes that run before any decoder: what its
// header declares, and the bounded walks that refuse hostile structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qtbridge::detail {

// What the first bytes of a BMP or PNG file declare: the picture's size and,
// for an uncompressed BMP, the bytes its pixel rows need.
struct TDeclared {
    bool Known = false;
    int64_t Width = 0, Height = 0;
    int64_t NeededBytes = 0;  // 0 when not known
};
TDeclared ReadDeclaredSize(const uint8_t* Data, size_t Size);

// The reason to refuse a file's structure, or an empty string: a PNG whose
// chunk walk finds a chunk that is not four ASCII letters, a chunk longer
// than the rest of the file, or more compressed image data than the picture
// can need, or more small chunks than any picture has; a JPEG with more than
// kMaxJpegScans scans, or cut before its end.
// Release, when given, is told of each stretch of Data the walk has passed
// (a mapped file gives its pages back, so that a walk over a large file does
// not hold it all in memory).
using TRelease = void (*)(const uint8_t* Data, size_t Size);
std::string CheckStructure(const uint8_t* Data, size_t Size, TRelease Release = nullptr);

bool IsPng(const uint8_t* Data, size_t Size);
bool IsJpeg(const uint8_t* Data, size_t Size);

// The start-of-scan markers of a JPEG file, counting no further than Limit +
// 1. Ended, when given, is false when the bytes end before the end-of-image
// marker.
int CountJpegScans(const uint8_t* Data, size_t Size, int Limit, bool* Ended = nullptr, TRelease Release = nullptr);

}  // namespace qtbridge::detail
