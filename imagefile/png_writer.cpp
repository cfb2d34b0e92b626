// PNG image data the way parallel gzip tools write it: the rows split into
// chunks of whole rows, each filtered and deflated on its own thread as a
// raw deflate stream primed with the data before it, the pieces joined by
// sync flushes into one zlib stream whose Adler-32 is combined from theirs.
#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include <glarion/imagefile.h>

#include "rowbands.h"
#include "steps.h"

namespace imagefile::detail {

namespace {

// Deflate's window: the filtered bytes before a chunk that prime it.
constexpr size_t kWindow = size_t(1) << 15;
// Filtered bytes handed to deflate at a time.
constexpr size_t kBatch = size_t(1) << 16;
// Bytes of one IDAT chunk at most (PNG allows 2^31 - 1).
constexpr size_t kMaxIdat = size_t(1) << 30;

void PutBE32(uint8_t* P, uint32_t V) {
    P[0] = uint8_t(V >> 24);
    P[1] = uint8_t(V >> 16);
    P[2] = uint8_t(V >> 8);
    P[3] = uint8_t(V);
}

// |V| of a filtered byte read as a signed one.
inline uint32_t Magnitude(uint8_t V) { return V < 128 ? V : 256u - V; }

inline uint8_t Paeth(uint8_t A, uint8_t B, uint8_t C) {
    const int p = int(A) + int(B) - int(C);
    const int pa = std::abs(p - int(A)), pb = std::abs(p - int(B)), pc = std::abs(p - int(C));
    return pa <= pb && pa <= pc ? A : pb <= pc ? B : C;
}

// Row Cur filtered with Type (0 none .. 4 Paeth) against Prev into Out;
// Bpp bytes a pixel. Out[i] = Cur[i] - predictor(a, b, c).
void FilterRow(int Type, const uint8_t* Cur, const uint8_t* Prev, size_t N, size_t Bpp, uint8_t* Out) {
    const size_t lead = std::min(Bpp, N);
    switch (Type) {
        case 0:
            std::copy_n(Cur, N, Out);
            break;
        case 1:
            std::copy_n(Cur, lead, Out);
            for (size_t i = lead; i < N; ++i) Out[i] = uint8_t(Cur[i] - Cur[i - Bpp]);
            break;
        case 2:
            for (size_t i = 0; i < N; ++i) Out[i] = uint8_t(Cur[i] - Prev[i]);
            break;
        case 3:
            for (size_t i = 0; i < lead; ++i) Out[i] = uint8_t(Cur[i] - (Prev[i] >> 1));
            for (size_t i = lead; i < N; ++i) Out[i] = uint8_t(Cur[i] - ((unsigned(Cur[i - Bpp]) + Prev[i]) >> 1));
            break;
        default:
            for (size_t i = 0; i < lead; ++i) Out[i] = uint8_t(Cur[i] - Prev[i]);
            for (size_t i = lead; i < N; ++i) Out[i] = uint8_t(Cur[i] - Paeth(Cur[i - Bpp], Prev[i], Prev[i - Bpp]));
            break;
    }
}

// The filter whose output has the least sum of magnitudes (the bytes read
// as signed), ties going to the lowest type.
int ChooseFilter(const uint8_t* Cur, const uint8_t* Prev, size_t N, size_t Bpp) {
    const size_t lead = std::min(Bpp, N);
    uint64_t sum[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < N; ++i) sum[0] += Magnitude(Cur[i]);
    for (size_t i = 0; i < lead; ++i) sum[1] += Magnitude(Cur[i]);
    for (size_t i = lead; i < N; ++i) sum[1] += Magnitude(uint8_t(Cur[i] - Cur[i - Bpp]));
    for (size_t i = 0; i < N; ++i) sum[2] += Magnitude(uint8_t(Cur[i] - Prev[i]));
    for (size_t i = 0; i < lead; ++i) sum[3] += Magnitude(uint8_t(Cur[i] - (Prev[i] >> 1)));
    for (size_t i = lead; i < N; ++i) sum[3] += Magnitude(uint8_t(Cur[i] - ((unsigned(Cur[i - Bpp]) + Prev[i]) >> 1)));
    for (size_t i = 0; i < lead; ++i) sum[4] += Magnitude(uint8_t(Cur[i] - Prev[i]));
    for (size_t i = lead; i < N; ++i)
        sum[4] += Magnitude(uint8_t(Cur[i] - Paeth(Cur[i - Bpp], Prev[i], Prev[i - Bpp])));
    int best = 0;
    for (int t = 1; t < 5; ++t)
        if (sum[t] < sum[best]) best = t;
    return best;
}

using TPack = std::function<void(int32_t, uint8_t*)>;

// Filters consecutive rows, keeping the raw row above the next one.
class TRowFilter {
public:
    TRowFilter(size_t RowBytes, size_t Bpp, TPngLevel::TFilter Mode, const TPack& Pack)
        : FBytes(RowBytes), FBpp(Bpp), FMode(Mode), FPack(Pack), FPrev(RowBytes), FCur(RowBytes) {}

    // The next row filtered will be Y: the row above it is read (zeros above the top).
    void Start(int32_t Y) {
        if (Y > 0)
            FPack(Y - 1, FPrev.data());
        else
            std::fill(FPrev.begin(), FPrev.end(), uint8_t{0});
    }

    // Row Y (the one after the last) as its filter type byte and filtered
    // bytes, RowBytes + 1 of them at Out.
    void Next(int32_t Y, uint8_t* Out) {
        FPack(Y, FCur.data());
        const int type = FMode == TPngLevel::None ? 0
                         : FMode == TPngLevel::Up ? 2
                                                  : ChooseFilter(FCur.data(), FPrev.data(), FBytes, FBpp);
        Out[0] = uint8_t(type);
        FilterRow(type, FCur.data(), FPrev.data(), FBytes, FBpp, Out + 1);
        FPrev.swap(FCur);
    }

private:
    size_t FBytes, FBpp;
    TPngLevel::TFilter FMode;
    const TPack& FPack;
    std::vector<uint8_t> FPrev, FCur;
};

// One chunk's raw deflate output, and the Adler-32 and length of the
// filtered bytes it holds.
struct TPiece {
    std::vector<uint8_t> Bytes;
    uLong Adler = 1;
    size_t Length = 0;
    bool Ready = false;
};

struct TDeflater {
    z_stream Stream{};
    explicit TDeflater(const TPngLevel& L) {
        const int result = deflateInit2(&Stream, L.Level, Z_DEFLATED, -15, 8, L.Strategy);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        if (result != Z_OK) throw std::logic_error("deflate refused its settings");
    }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
    ~TDeflater() { deflateEnd(&Stream); }

    // Deflates N bytes at Data onto Out with Flush.
    void Feed(const uint8_t* Data, size_t N, int Flush, std::vector<uint8_t>& Out) {
        Stream.next_in = const_cast<Bytef*>(Data);
        Stream.avail_in = uInt(N);
        for (;;) {
            const size_t at = Out.size(), room = std::max<size_t>(kBatch, N / 2);
            Out.resize(at + room);
            Stream.next_out = Out.data() + at;
            Stream.avail_out = uInt(room);
            const int result = deflate(&Stream, Flush);
            Out.resize(at + room - Stream.avail_out);
            if (result == Z_STREAM_ERROR) throw std::logic_error("deflate's state is broken");
            if (Flush == Z_FINISH ? result == Z_STREAM_END : Stream.avail_in == 0 && Stream.avail_out != 0) return;
        }
    }
};

// The IDAT chunks of one picture: chunk K of the rows is band K of the pool.
class TImageData {
public:
    TImageData(TWriter& Out, int32_t Rows, size_t RowBytes, size_t Bpp, const TPngLevel& Level, int32_t Threads,
               const TPack& Pack)
        : FOut(Out), FRows(Rows), FRowBytes(RowBytes), FBpp(Bpp), FLevel(Level), FPack(Pack) {
        const size_t filtered = RowBytes + 1;
        FChunkRows = int32_t(std::min<size_t>((kPngDeflateChunk + filtered - 1) / filtered, size_t(Rows)));
        FChunks = (Rows + FChunkRows - 1) / FChunkRows;
        FThreads = std::clamp(Threads, int32_t{1}, FChunks);
        FSlots.resize(size_t(2 * FThreads));
    }

    void Run() {
        platform::RunBands(FChunks, FThreads, [](void* Context, int32_t Band, int32_t) {
            static_cast<TImageData*>(Context)->Band(Band);
        }, this);
        if (FWritten != FChunks) throw std::logic_error("PNG image data left unwritten");
    }

private:
    int32_t Window() const { return int32_t(FSlots.size()); }

    void Band(int32_t K) {
        try {
            {
                // At most Window() chunks are held: wait while this one is
                // that far ahead of the one written next (which is running).
                std::unique_lock<std::mutex> lock(FLock);
                FFree.wait(lock, [&] { return FFailed || K < FWritten + Window(); });
                if (FFailed) return;
            }
            CheckStep();
            TPiece piece = Compress(K);
            std::unique_lock<std::mutex> lock(FLock);
            FSlots[size_t(K % Window())] = std::move(piece);
            FSlots[size_t(K % Window())].Ready = true;
            if (FWriting) return;  // the thread writing takes it in turn
            FWriting = true;
            for (;;) {
                TPiece& next = FSlots[size_t(FWritten % Window())];
                if (FFailed || !next.Ready) break;
                TPiece p = std::move(next);
                next = TPiece();
                const int32_t k = FWritten;
                lock.unlock();
                Write(k, p);
                p = TPiece();
                lock.lock();
                ++FWritten;
                FFree.notify_all();
            }
            FWriting = false;
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(FLock);
                FFailed = true;
            }
            FFree.notify_all();
            throw;
        }
    }

    // Chunk K's rows filtered and deflated.
    TPiece Compress(int32_t K) const {
        const int32_t first = K * FChunkRows, last = std::min(FRows, first + FChunkRows);
        const size_t filtered = FRowBytes + 1;
        TRowFilter filter(FRowBytes, FBpp, FLevel.Filter, FPack);
        TDeflater z(FLevel);
        if (K > 0) {
            // The filtered rows before the chunk, as the chunk before wrote
            // them: the last 32 KiB are the dictionary.
            const int32_t before = int32_t(std::min<size_t>((kWindow + filtered - 1) / filtered, size_t(first)));
            std::vector<uint8_t> tail(size_t(before) * filtered);
            filter.Start(first - before);
            for (int32_t y = first - before; y < first; ++y)
                filter.Next(y, tail.data() + size_t(y - (first - before)) * filtered);
            const size_t n = std::min(kWindow, tail.size());
            if (deflateSetDictionary(&z.Stream, tail.data() + tail.size() - n, uInt(n)) != Z_OK)
                throw std::logic_error("deflate refused its dictionary");
        } else {
            filter.Start(first);
        }
        TPiece piece;
        const int32_t batchRows = int32_t(std::max<size_t>(1, kBatch / filtered));
        std::vector<uint8_t> batch(size_t(std::min(batchRows, last - first)) * filtered);
        for (int32_t y = first; y < last;) {
            const int32_t end = std::min(last, y + batchRows);
            for (int32_t r = y; r < end; ++r) filter.Next(r, batch.data() + size_t(r - y) * filtered);
            const size_t n = size_t(end - y) * filtered;
            piece.Adler = adler32(piece.Adler, batch.data(), uInt(n));
            piece.Length += n;
            const int flush = end < last ? Z_NO_FLUSH : K + 1 < FChunks ? Z_SYNC_FLUSH : Z_FINISH;
            z.Feed(batch.data(), n, flush, piece.Bytes);
            y = end;
        }
        return piece;
    }

    // Chunk K's piece as IDAT chunks: the zlib header before the first, the
    // Adler-32 of the whole after the last.
    void Write(int32_t K, const TPiece& P) {
        uint8_t head[2], trail[4];
        std::vector<std::pair<const uint8_t*, size_t>> parts;
        if (K == 0) {
            // Deflate's window of 32 KiB, and its level as zlib states it.
            const int flevel = FLevel.Strategy >= Z_HUFFMAN_ONLY || FLevel.Level < 2 ? 0
                               : FLevel.Level < 6                                    ? 1
                               : FLevel.Level == 6                                   ? 2
                                                                                     : 3;
            unsigned header = (0x78u << 8) | unsigned(flevel) << 6;
            header += 31 - header % 31;
            head[0] = uint8_t(header >> 8);
            head[1] = uint8_t(header);
            parts.emplace_back(head, 2);
        }
        parts.emplace_back(P.Bytes.data(), P.Bytes.size());
        FAdler = adler32_combine(FAdler, P.Adler, z_off_t(P.Length));
        if (K + 1 == FChunks) {
            PutBE32(trail, uint32_t(FAdler));
            parts.emplace_back(trail, 4);
        }
        size_t left = 0;
        for (const auto& p : parts) left += p.second;
        size_t part = 0, at = 0;
        while (left > 0) {
            const size_t n = std::min(left, kMaxIdat);
            uint8_t top[8];
            PutBE32(top, uint32_t(n));
            std::copy_n("IDAT", 4, top + 4);
            FOut.Write(top, 8);
            uLong crc = crc32(0, top + 4, 4);
            for (size_t done = 0; done < n;) {
                const size_t take = std::min(n - done, parts[part].second - at);
                FOut.Write(parts[part].first + at, take);
                crc = crc32(crc, parts[part].first + at, uInt(take));
                done += take;
                at += take;
                if (at == parts[part].second) {
                    ++part;
                    at = 0;
                }
            }
            uint8_t end[4];
            PutBE32(end, uint32_t(crc));
            FOut.Write(end, 4);
            left -= n;
        }
    }

    TWriter& FOut;
    int32_t FRows;
    size_t FRowBytes, FBpp;
    TPngLevel FLevel;
    const TPack& FPack;
    int32_t FChunkRows = 1, FChunks = 1, FThreads = 1;
    uLong FAdler = 1;  // of the chunks written so far; the writing thread's alone

    std::mutex FLock;
    std::condition_variable FFree;  // a chunk was written, or the job failed
    std::vector<TPiece> FSlots;     // chunk K's piece in slot K % Window() until written
    int32_t FWritten = 0;           // chunks written
    bool FWriting = false;          // a thread is writing pieces
    bool FFailed = false;
};

}  // namespace

void WritePngChunk(TWriter& Out, const char* Type, const void* Data, size_t Size) {
    uint8_t top[8], end[4];
    PutBE32(top, uint32_t(Size));
    std::copy_n(Type, 4, top + 4);
    uLong crc = crc32(0, top + 4, 4);
    if (Size > 0) crc = crc32(crc, static_cast<const Bytef*>(Data), uInt(Size));
    PutBE32(end, uint32_t(crc));
    Out.Write(top, 8);
    if (Size > 0) Out.Write(Data, Size);
    Out.Write(end, 4);
}

TPngLevel PngLevel(int Compression) {
    TPngLevel l;
    l.Level = Compression <= 2 ? std::min(Compression, 1) * 6 : Compression;
    l.Strategy = Compression <= 2 ? Z_RLE : Z_FILTERED;
    l.Filter = Compression == 0 ? TPngLevel::None : Compression == 1 ? TPngLevel::Up : TPngLevel::EachRow;
    return l;
}

void WritePngImageData(TWriter& Out, int32_t Rows, size_t RowBytes, size_t PixelBytes, const TPngLevel& Level,
                       int32_t Threads, const std::function<void(int32_t, uint8_t*)>& Pack) {
    if (Rows <= 0 || RowBytes == 0) throw std::logic_error("PNG image data of an empty picture");
    TImageData job(Out, Rows, RowBytes, PixelBytes, Level, Threads, Pack);
    job.Run();
}

}  // namespace imagefile::detail
