// What the format handlers share: the built-in handlers, byte readers and
// the small conversions every decoder needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glarion/imagefile/handler.h>

namespace imagefile::detail {

std::shared_ptr<const THandler> BmpHandler();
std::shared_ptr<const THandler> PngHandler();
std::shared_ptr<const THandler> JpegHandler();
std::shared_ptr<const THandler> TiffHandler();
std::shared_ptr<const THandler> WebpHandler();
std::shared_ptr<const THandler> GifHandler();
// PPM, PGM and PBM: one reader, three writers.
std::vector<std::shared_ptr<const THandler>> PnmHandlers();

// 16 bits a channel to 8, rounded to nearest.
constexpr uint8_t Round16(uint32_t V) { return uint8_t((V * 255 + 32767) / 65535); }
// A value of Bits bits (1..16) widened or narrowed to 8, rounded to nearest:
// the top value becomes 255.
constexpr uint8_t Scale(uint32_t V, int Bits) {
    const uint32_t max = (uint32_t(1) << Bits) - 1;
    return uint8_t((V * 255 + max / 2) / max);
}

inline uint32_t LE16(const uint8_t* B) { return uint32_t(B[0]) | uint32_t(B[1]) << 8; }
inline uint32_t LE32(const uint8_t* B) { return LE16(B) | LE16(B + 2) << 16; }
inline uint32_t BE32(const uint8_t* B) {
    return uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3];
}

constexpr uint32_t Rgb(uint32_t R, uint32_t G, uint32_t B) { return 0xFF000000u | R << 16 | G << 8 | B; }

// Out's rows of W x H black pixels (TDecoded::Allocate); raises EImageFile
// naming Name when the picture is empty, over MaxPixels or the 24-bit limit.
void MakePicture(TDecoded& Out, int64_t W, int64_t H, int64_t MaxPixels, const std::string& Name);

// Writes 0x..RRGGBB as the Blue, Green, Red bytes at P.
inline void PutRgb(uint8_t* P, uint32_t C) {
    P[0] = uint8_t(C);
    P[1] = uint8_t(C >> 8);
    P[2] = uint8_t(C >> 16);
}
// The pixel at P (Blue, Green, Red) as 0xFFRRGGBB.
inline uint32_t GetRgb(const uint8_t* P) { return Rgb(P[2], P[1], P[0]); }

// Info.Alpha as decoders fill it while they write rows: the plane (Width x
// Height bytes, the top row first) is made, every byte 0xFF, at the first
// alpha that is not, so that an opaque picture has none.
void PutAlpha(TImageInfo& Info, const TDecoded& Out, size_t Index, uint8_t A);
// Row Y's Width alphas, Step bytes apart from A on.
void PutAlphaRow(TImageInfo& Info, const TDecoded& Out, int32_t Y, const uint8_t* A, size_t Step);
// Drops a plane whose bytes are all 0xFF again: for decoders that may write
// a pixel more than once.
void DropOpaqueAlpha(TImageInfo& Info);

// True when W x H is over MaxPixels or the 2^31 - 1 bytes of a 24-bit buffer.
bool TooLarge(int64_t W, int64_t H, int64_t MaxPixels);
[[noreturn]] void RefuseSize(const std::string& Name, int64_t W, int64_t H, int64_t MaxPixels);

// A picture as palette entries: the bitmap's palette (0xFFRRGGBB), each
// pixel's entry, and with an alpha plane each entry's alpha.
struct TIndexed {
    std::vector<uint32_t> Colours;
    std::vector<uint8_t> Index;       // Width x Height, top row first
    std::vector<uint8_t> EntryAlpha;  // one a colour, when Alpha was given
};
// False when some pixel is not among the bitmap's palette colours, or (with
// Alpha) two pixels of one entry have different alphas.
bool ToIndexed(const platform::TBitmap& Bitmap, const std::vector<uint8_t>* Alpha, TIndexed& Out);

// The one BMP encoder (24-bit, bottom-up, exactly the work buffer's rows).
void WriteBmp24(const platform::TBitmap& Bitmap, int DotsPerMeterX, int DotsPerMeterY, TWriter& Out);

}  // namespace imagefile::detail
