// The stretching copy of the canvas, with a hook on the rows it has written,
// for the component's reductions that turn each band of result rows into
// their next form while the rows are in cache. Private to the two libraries:
// not installed.
#pragma once

#include <cstdint>

#include <glarion/platform/graphics.h>

#pragma GCC visibility push(default)

namespace platform {

// Called inside the band that wrote them with the target rows [First, Last),
// on whichever thread ran the band.
using TStretchRowsDone = void (*)(void* Context, int32_t First, int32_t Last);

// TCanvas::CopyRect from Source of Src onto Dest of Target without the
// change notification. Done, when given, hears of every band of target rows
// the copy visits, written or left; false when the copy visits no row.
bool StretchAnd(TSurface* Target, const TRect& Dest, const TSurface* Src, const TRect& Source, TStretchRowsDone Done,
                void* Context);
// The same between the 24-bit rows of two bitmaps (which may be one): the
// target's pixels are made its own first, and the pixels written become
// opaque.
bool StretchAnd(TBitmap* Target, const TRect& Dest, const TBitmap* Src, const TRect& Source, TStretchRowsDone Done,
                void* Context);

// The size (source and result bytes together) from which a reduction
// between bitmaps by about two writes its result rows past the cache; 0 or
// less restores the default, 32 MiB. Tests lower it to reach that path on
// small pictures.
void SetStretchStreamBytes(int64_t Bytes);

}  // namespace platform

#pragma GCC visibility pop
