// Caps on the EXIF data carried, checked on the block's own structure
// before the metadata library copies anything: a block whose tags point many
// times at one large value (a few megabytes made into gigabytes) is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imagefile::detail {

// Reads the TIFF structure of an EXIF block (or of a TIFF file) without
// trusting it: every read is bounded by the block.
class TTiffWalk {
public:
    TTiffWalk(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    // Reads the byte order; true for a classic TIFF (42), and for a BigTIFF
    // (43) when Big is allowed.
    bool Header(bool AllowBig = false) {
        if (FSize < 16 || !((FData[0] == 'I' && FData[1] == 'I') || (FData[0] == 'M' && FData[1] == 'M'))) return false;
        FLittle = FData[0] == 'I';
        FBig = Get(2, 2) == 43;
        return Get(2, 2) == 42 || (AllowBig && FBig);
    }
    bool Big() const { return FBig; }
    uint64_t Get(uint64_t At, int Bytes) const {
        if (At > FSize || uint64_t(Bytes) > FSize - At) return 0;
        uint64_t v = 0;
        for (uint64_t i = 0; i < uint64_t(Bytes); ++i)
            v |= uint64_t(FData[At + i]) << (8 * (FLittle ? i : uint64_t(Bytes) - 1 - i));
        return v;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    bool FLittle = true;
    bool FBig = false;
};

// The most tags a block may hold, in all its directories.
constexpr uint64_t kMaxExifTags = 4096;
// The most tags in one directory: libexiv2 skips a larger one without a
// word, on reading and on writing alike.
constexpr uint64_t kMaxExifDirectoryTags = 256;
// The most directories walked.
constexpr size_t kMaxExifDirectories = 256;
// How far the values' bytes may exceed the block's size (values that
// overlap a little, as some writers leave them).
constexpr uint64_t kExifOverlapBytes = uint64_t{1} << 20;

struct TExifWeight {
    uint64_t Tags = 0;
    uint64_t ValueBytes = 0;  // bytes the values hold outside their entries, each counted
    uint64_t LargestDirectory = 0;  // the tags its largest directory declares
};

// Weighs the TIFF structure at Data (an EXIF block, or a whole TIFF file).
TExifWeight WeighExif(const uint8_t* Data, size_t Size);

// Why the block must not be carried, or "" when it may.
std::string ExifOverCaps(const uint8_t* Data, size_t Size);

// The same for the EXIF blocks a whole file of Format ("tiff", "jpeg",
// "webp") holds where the metadata library would read them.
std::string FileExifOverCaps(const std::string& Format, const uint8_t* Data, size_t Size);

// A WebP holds one EXIF chunk, and the metadata library would merge them
// all into one block: with more than one, the file without the EXIF chunks
// after the first (Chunks receives how many there are); empty otherwise.
std::vector<uint8_t> WebpFirstExifOnly(const uint8_t* Data, size_t Size, int& Chunks);

}  // namespace imagefile::detail
