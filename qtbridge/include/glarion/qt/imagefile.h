// Image files through Qt's image reader and writer: BMP, PNG, JPEG and the
// other formats Qt reads, into and out of the platform's TBitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glarion/platform/graphics.h>
#include <glarion/platform/sysutils.h>

#pragma GCC visibility push(default)

class QImage;

namespace qtbridge {

// A file that cannot be read, decoded or written, or a picture over the limit.
class EImageFile : public platform::Exception {
    using Exception::Exception;
};

// The default largest picture: 89,478,485 pixels (2^31 - 1 bytes of 24-bit
// pixels, less rounding, for a square picture).
constexpr int64_t kDefaultMaxPixels = 89478485;

// Loads Path into Bitmap (one change notification). Palette pictures (1, 4
// and 8 bits) load as pf8bit with their palette, others as pf24bit or
// pf32bit. The size the file declares is checked against MaxPixels, and
// against the 2^31 - 1 bytes of a 24-bit buffer, before any pixel is decoded.
// Bitmap is unchanged when loading fails.
void LoadBitmapFromFile(const std::string& Path, platform::TBitmap& Bitmap, int64_t MaxPixels = kDefaultMaxPixels);

// The same from a file's bytes in memory, with the same checks; Name stands
// for the file in messages.
void LoadBitmapFromBytes(const void* Data, size_t Size, platform::TBitmap& Bitmap,
                         int64_t MaxPixels = kDefaultMaxPixels, const std::string& Name = "picture");

// Writes Bitmap to Path in the format its extension names. A .bmp is a 24-bit
// uncompressed bottom-up BMP whose pixel array holds exactly the bitmap's
// 24-bit buffer. The file is written beside Path under a temporary name and
// renamed over it only when complete, so a failure leaves Path untouched.
void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap);

// The bytes of the .bmp file SaveBitmapToFile writes for Bitmap; raises
// EImageFile for an empty picture.
std::vector<uint8_t> EncodeBitmapAsBmp(const platform::TBitmap& Bitmap);

// Conversions between a TBitmap and a QImage (RGB32; palette images keep
// their palette in the bitmap).
QImage ToQImage(const platform::TBitmap& Bitmap);
void FromQImage(const QImage& Image, platform::TBitmap& Bitmap);

}  // namespace qtbridge

#pragma GCC visibility pop
