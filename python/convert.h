// Pixels between numpy's arrays and the component's pictures. Nothing here
// calls Python, so every function runs with the GIL released; large pictures
// are converted in row bands on the component's pool of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glarion/platform/graphics.h>

namespace pyglarion {

// A picture in numpy's layout, read only: the first byte of the top-left
// pixel, strides in bytes (any sign), Channels 1 (grey), 3 (RGB) or 4 (RGBA).
struct TArrayPixels {
    const uint8_t* Data = nullptr;
    int32_t Width = 0, Height = 0, Channels = 3;
    ptrdiff_t RowStride = 0, ColumnStride = 0, ChannelStride = 1;

    // One pass over rows of packed pixels, no gaps between channels.
    bool Packed() const { return ColumnStride == Channels && ChannelStride == 1; }
};

// The work buffer's layout: bottom-up rows of B, G, R.
struct TBufferPixels {
    const uint8_t* Data = nullptr;
    int32_t Width = 0, Height = 0;
    ptrdiff_t Stride = 0;
};

// In's pixels as a bitmap's block of 24-bit rows (bottom-up Blue, Green,
// Red, rows padded with zeros to 4 bytes); a grey array gives three equal
// channels. With four channels the fourth goes to Alpha (Width x Height,
// top row first), otherwise Alpha is left alone. platform::EOutOfMemory
// when the block cannot be had.
platform::TPixelBlock BlockFromArray(const TArrayPixels& In, std::vector<uint8_t>* Alpha);

// Writes the buffer into Out, a C-ordered Height x Width x Channels array:
// 1 takes the blue channel (for pictures whose channels are all equal), 3 is
// R, G, B, 4 adds Alpha (Width x Height, top row first) as the fourth.
void ArrayFromBuffer(const TBufferPixels& In, uint8_t* Out, int Channels, const uint8_t* Alpha);

// True when every pixel of the buffer has three equal channels.
bool BufferIsGrey(const TBufferPixels& In);

}  // namespace pyglarion
