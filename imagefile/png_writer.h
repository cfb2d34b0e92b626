// The PNG writer's own chunks and its image data: rows filtered and
// deflated in chunks of rows on the row-band pool, joined into one zlib
// stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <glarion/imagefile/handler.h>

namespace imagefile::detail {

// Filtered bytes (filter type bytes included) that one deflate chunk covers
// at least: whole rows, the same on any thread count so that the file's
// bytes never depend on it.
constexpr size_t kPngDeflateChunk = size_t(1) << 20;

// A PNG chunk of Type (four letters) holding Size bytes at Data, with its CRC.
void WritePngChunk(TWriter& Out, const char* Type, const void* Data, size_t Size);

// How a --compression level filters and deflates: 0 stores the rows
// unfiltered, 1 filters every row with "up" and deflates run-length matches
// only, 2 does the same with a filter chosen a row, 3..9 are deflate's own
// levels with Z_FILTERED and a filter chosen a row.
struct TPngLevel {
    enum TFilter { None, Up, EachRow };
    int Level = 6;     // zlib's level
    int Strategy = 0;  // zlib's strategy
    TFilter Filter = EachRow;
};
TPngLevel PngLevel(int Compression);

// Writes the IDAT chunks of Rows rows of RowBytes sample bytes each,
// PixelBytes bytes a pixel, Pack(Y, Row) giving row Y's samples. Each
// chunk of rows is filtered (a chunk's first row against the row above
// it) and deflated as a raw stream primed with the 32 KiB of filtered data
// before it, on up to Threads threads; the chunks are written in order as
// they finish, at most a few per thread held at once, wrapped into one
// zlib stream. Pack is called from several threads at once.
void WritePngImageData(TWriter& Out, int32_t Rows, size_t RowBytes, size_t PixelBytes, const TPngLevel& Level,
                       int32_t Threads, const std::function<void(int32_t, uint8_t*)>& Pack);

}  // namespace imagefile::detail
