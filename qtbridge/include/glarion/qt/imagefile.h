// Pictures between the platform's TBitmap and Qt: QImage conversions, and
// image files or the program's Qt resources (":/...") loaded through the
// image-file library.
#pragma once

#include <cstdint>
#include <string>

#include <glarion/imagefile.h>
#include <glarion/platform/graphics.h>

#pragma GCC visibility push(default)

class QImage;

namespace qtbridge {

// Loads Path into Bitmap: a file (a name as bytes) or, beginning ":/", one
// of the program's Qt resources, read into memory and decoded from there.
// Raises imagefile::EImageFile; Bitmap is unchanged on failure.
void LoadPicture(const std::string& Path, platform::TBitmap& Bitmap,
                 int64_t MaxPixels = imagefile::kDefaultMaxPixels);

// Conversions between a TBitmap and a QImage (RGB32; palette images keep
// their palette in the bitmap).
QImage ToQImage(const platform::TBitmap& Bitmap);
void FromQImage(const QImage& Image, platform::TBitmap& Bitmap);

}  // namespace qtbridge

#pragma GCC visibility pop
