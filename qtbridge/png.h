// PNG files through libspng: read straight into the bitmap's pixels with
// bounded chunk sizes and no message of its own; written row by row.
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

// 16 bits a channel to 8, rounded to nearest.
constexpr uint8_t Round16(uint16_t V) { return uint8_t((uint32_t(V) * 255 + 32767) / 65535); }

// Where a PNG is read from: a descriptor at the file's start, or bytes.
struct TPngSource {
    int Fd = -1;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// Decodes the PNG into Surface (pixels 0xFFRRGGBB), Palette (for a palette
// PNG) and Info (format, alpha, depth, grey, palette, resolution, text, ICC,
// EXIF, XMP). Raises EImageFile naming Name.
void ReadPng(const TPngSource& Source, const std::string& Name, platform::TSurface& Surface,
             std::vector<platform::TColor>& Palette, TImageInfo& Info);

}  // namespace qtbridge::detail
