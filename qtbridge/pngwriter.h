// PNG files written through libspng, row by row from the bitmap.
#pragma once

#include <string>
#include <vector>

#include <glarion/platform/graphics.h>
#include <glarion/qt/imagefile.h>

namespace qtbridge::detail {

// What the PNG gets beside the colour rows.
struct TPngContent {
    bool Grey = false;          // one grey channel (every pixel has three equal channels)
    const std::vector<uint8_t>* Alpha = nullptr;  // Width x Height, top row first, or null
    int Level = kDefaultPngCompression;
};

// Encodes Bitmap with Info's resolution, text, ICC profile, EXIF and XMP and
// writes it to Fd. Raises EImageFile naming Name, with the system's text for
// a write error.
void WritePng(int Fd, const std::string& Name, const platform::TBitmap& Bitmap, const TImageInfo& Info,
              const TPngContent& Content);

}  // namespace qtbridge::detail
