// Caps on the EXIF data carried, checked on the block's own structure
// before the metadata library copies anything: a block whose tags point many
// times at one large value (a few megabytes made into gigabytes) is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace imagefile::detail {

// The most tags a block may hold, in all its directories.
constexpr uint64_t kMaxExifTags = 4096;
// The most directories walked.
constexpr size_t kMaxExifDirectories = 256;
// How far the values' bytes may exceed the block's size (values that
// overlap a little, as some writers leave them).
constexpr uint64_t kExifOverlapBytes = uint64_t{1} << 20;

struct TExifWeight {
    uint64_t Tags = 0;
    uint64_t ValueBytes = 0;  // bytes the values hold outside their entries, each counted
};

// Weighs the TIFF structure at Data (an EXIF block, or a whole TIFF file).
TExifWeight WeighExif(const uint8_t* Data, size_t Size);

// Why the block must not be carried, or "" when it may.
std::string ExifOverCaps(const uint8_t* Data, size_t Size);

// The same for the EXIF blocks a whole file of Format ("tiff", "jpeg",
// "webp") holds where the metadata library would read them.
std::string FileExifOverCaps(const std::string& Format, const uint8_t* Data, size_t Size);

}  // namespace imagefile::detail
