// Geometry and colour values shared by the platform layer.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace platform {

// A point on a canvas, x to the right and y down from the top-left corner.
struct TPoint {
    int32_t X = 0;  // column
    int32_t Y = 0;  // row, counted from the top
    friend bool operator==(const TPoint&, const TPoint&) = default;  // both coordinates equal
};

// Canvas rectangle: Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0;  // first column inside
    int32_t Top = 0;  // first row inside
    int32_t Right = 0;  // first column past the right edge
    int32_t Bottom = 0;  // first row past the bottom edge
    int32_t Width() const { return Right - Left; }  // Right - Left; negative when the edges are swapped
    int32_t Height() const { return Bottom - Top; }  // Bottom - Top; negative when the edges are swapped
    friend bool operator==(const TRect&, const TRect&) = default;  // all four edges equal
};

// The rectangle with these edges, Right and Bottom exclusive.
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return {Left, Top, Right, Bottom}; }
// The point (X, Y).
inline TPoint Point(int32_t X, int32_t Y) { return {X, Y}; }

// A colour as 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;  // R 0, G 0, B 0
constexpr TColor clMaroon = 0x000080;  // R 128, G 0, B 0
constexpr TColor clGreen = 0x008000;  // R 0, G 128, B 0
constexpr TColor clNavy = 0x800000;  // R 0, G 0, B 128
constexpr TColor clPurple = 0x800080;  // R 128, G 0, B 128
constexpr TColor clGray = 0x808080;  // R 128, G 128, B 128
constexpr TColor clSilver = 0xC0C0C0;  // R 192, G 192, B 192
constexpr TColor clRed = 0x0000FF;  // R 255, G 0, B 0
constexpr TColor clLime = 0x00FF00;  // R 0, G 255, B 0
constexpr TColor clBlue = 0xFF0000;  // R 0, G 0, B 255
constexpr TColor clWhite = 0xFFFFFF;  // R 255, G 255, B 255

// The red (low), green and blue bytes of C; the top byte is ignored.
constexpr uint8_t GetRValue(TColor C) { return static_cast<uint8_t>(C); }
constexpr uint8_t GetGValue(TColor C) { return static_cast<uint8_t>(C >> 8); }
constexpr uint8_t GetBValue(TColor C) { return static_cast<uint8_t>(C >> 16); }
// The colour 0x00BBGGRR of these channels.
constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
    return TColor{R} | (TColor{G} << 8) | (TColor{B} << 16);
}

}  // namespace platform

#pragma GCC visibility pop
