// EXIF, XMP and IPTC carried between file formats through libexiv2.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glarion/qt/imagefile.h>

namespace qtbridge::detail {

// Fills Info's Exif, Xmp, Iptc and Orientation from a whole file in memory.
// Returns the library's reason when the blocks could not be read ("" when
// they could, including when there are none).
std::string ReadMetadata(const uint8_t* Data, size_t Size, TImageInfo& Info);

// The orientation tag of an EXIF block (TIFF structure), 0 when none.
int ExifOrientation(const std::vector<uint8_t>& Exif);

// Which of the three blocks Write carries.
struct TMetadataKinds {
    bool Exif = false, Xmp = false, Iptc = false;
    bool Any() const { return Exif || Xmp || Iptc; }
};

// Writes the encoded file in File to Fd with Info's blocks of the given
// kinds added. Returns the library's reason when it could not add them ("",
// and the file written, on success); Written tells whether anything reached
// Fd, and Errno the system's error when writing failed.
std::string WriteWithMetadata(int Fd, const QByteArray& File, const TImageInfo& Info, TMetadataKinds Kinds,
                              bool& Written, int& Errno);

}  // namespace qtbridge::detail
