// EXIF, XMP and IPTC carried between file formats through libexiv2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glarion/imagefile.h>

namespace imagefile::detail {

// Fills Info's Exif, Xmp, Iptc and Orientation from a whole file in memory.
// Returns the library's reason when the blocks could not be read ("" when
// they could, including when there are none).
std::string ReadMetadata(const uint8_t* Data, size_t Size, TImageInfo& Info);

// The orientation tag of an EXIF block (TIFF structure), 0 when none.
int ExifOrientation(const std::vector<uint8_t>& Exif);

// The EXIF block with its orientation tag set to Orientation (unchanged when
// it holds none or cannot be read).
std::vector<uint8_t> WithExifOrientation(const std::vector<uint8_t>& Exif, int Orientation);

// Which of the three blocks AddMetadata writes.
struct TMetadataKinds {
    bool Exif = false, Xmp = false, Iptc = false;
    bool Any() const { return Exif || Xmp || Iptc; }
};

// Adds Info's blocks of the given kinds to the encoded file in File. Returns
// the library's reason when it could not add them ("" and File rewritten on
// success).
std::string AddMetadata(std::vector<uint8_t>& File, const TImageInfo& Info, TMetadataKinds Kinds);

}  // namespace imagefile::detail
