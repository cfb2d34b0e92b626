/*
 * Copies pixels between numpy's top-down R, G, B rows and the bitmap's bottom-up B, G, R rows, in
 * both directions, and tells whether a buffer is grey. Each of the three entry points hands a
 * lambda to ForEachBand, which calls it with ranges of rows; a row is then passed to the loop that
 * fits its layout. A row of output depends on one row of input alone, so bands share nothing they
 * write except the grey flag, which is atomic.
 */
#include "convert.h"

#include <atomic>
#include <cstring>
#include <new>

#include <glarion/platform/sysutils.h>

#include "rowbands.h"

namespace pyglarion {

namespace {

// Plain loops that GCC vectorises at -O3; the AVX2 clone is chosen at run
// time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(GLARION_NO_VECTOR_CLONES)
#define GLARION_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLARION_ROW_CLONES
#endif

// Rows of the array to rows of the bitmap: Blue, Green, Red a pixel.
GLARION_ROW_CLONES void RgbRowToBgr(const uint8_t* In, uint8_t* Out, int32_t N) {
    for (int32_t x = 0; x < N; ++x, In += 3, Out += 3) {
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
    }
}

// Splits off the fourth byte into a plane of its own, N bytes a row; Alpha must not be null here.
GLARION_ROW_CLONES void RgbaRowToBgr(const uint8_t* In, uint8_t* Out, uint8_t* Alpha, int32_t N) {
    for (int32_t x = 0; x < N; ++x, In += 4, Out += 3) {
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
        Alpha[x] = In[3];
    }
}

GLARION_ROW_CLONES void GreyRowToBgr(const uint8_t* In, uint8_t* Out, int32_t N) {
    for (int32_t x = 0; x < N; ++x, Out += 3) Out[0] = Out[1] = Out[2] = In[x];
}

// Any strides: one pixel at a time.
void StridedRowToBgr(const TArrayPixels& A, const uint8_t* In, uint8_t* Out, uint8_t* Alpha) {
    // A step of 0 makes a grey pixel's three reads hit the same byte. For colour the step may be
    // negative: with -1, In points at the pixel's highest byte and red, green and blue are In[0],
    // In[-1] and In[-2].
    const ptrdiff_t c = A.Channels == 1 ? 0 : A.ChannelStride;
    for (int32_t x = 0; x < A.Width; ++x, In += A.ColumnStride, Out += 3) {
        Out[0] = In[2 * c];
        Out[1] = In[c];
        Out[2] = In[0];
        // The fourth channel is read only when there is a plane to take it, so pictures of one or
        // three channels are not read past their last channel.
        if (Alpha) Alpha[x] = In[3 * c];
    }
}

GLARION_ROW_CLONES void BgrRowToRgb(const uint8_t* In, uint8_t* Out, int32_t N) {
    for (int32_t x = 0; x < N; ++x, In += 3, Out += 3) {
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
    }
}

GLARION_ROW_CLONES void BgrRowToRgba(const uint8_t* In, const uint8_t* Alpha, uint8_t* Out, int32_t N) {
    for (int32_t x = 0; x < N; ++x, In += 3, Out += 4) {
        Out[0] = In[2];
        Out[1] = In[1];
        Out[2] = In[0];
        Out[3] = Alpha[x];
    }
}

// Right only for a row whose channels are equal; TImage::ChannelsLocked scans the buffer before it
// answers 1.
GLARION_ROW_CLONES void BgrRowToGrey(const uint8_t* In, uint8_t* Out, int32_t N) {
    for (int32_t x = 0; x < N; ++x, In += 3) Out[x] = In[0];
}

// Gathers differing bits over the whole row without a branch in the loop. A pixel 10, 10, 11 gives
// (10 ^ 10) | (10 ^ 11) = 1, and differ stays nonzero from there on.
GLARION_ROW_CLONES bool RowIsGrey(const uint8_t* In, int32_t N) {
    uint8_t differ = 0;
    for (int32_t x = 0; x < N; ++x, In += 3) differ |= static_cast<uint8_t>((In[0] ^ In[1]) | (In[0] ^ In[2]));
    return differ == 0;
}

}  // namespace

platform::TPixelBlock BlockFromArray(const TArrayPixels& A, std::vector<uint8_t>* Alpha) {
    int64_t bytes = 0;
    if (!platform::Dib24Size(A.Width, A.Height, bytes)) throw platform::EOutOfMemory();
    const auto w = static_cast<size_t>(A.Width);
    const ptrdiff_t stride = platform::Dib24Stride(A.Width);
    // Unfilled, huge pages where the system gives them: the bands below
    // write every byte, faulting the pages in on several threads.
    platform::TPixelBlock block;
    // Both ways of failing, a size Dib24Size refuses and memory that cannot be had, reach the
    // caller as the same exception.
    try {
        block = platform::TPixelBlock::Allocate(static_cast<size_t>(bytes), false);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
    uint8_t* alpha = nullptr;
    // Sized before the bands start, because a resize could move the storage the threads write to.
    if (A.Channels == 4 && Alpha) {
        Alpha->resize(w * static_cast<size_t>(A.Height));
        alpha = Alpha->data();
    }
    platform::ForEachBand(A.Height, A.Width, [&](int32_t First, int32_t End) {
        for (int32_t y = First; y < End; ++y) {
            // RowStride is a ptrdiff_t, so the product is made in that width, and a negative
            // stride walks back from Data.
            const uint8_t* in = A.Data + y * A.RowStride;
            // Row y from the top is block row Height - 1 - y.
            uint8_t* out = block.Data() + (A.Height - 1 - y) * stride;
            uint8_t* a = alpha ? alpha + static_cast<size_t>(y) * w : nullptr;
            // Packed() says nothing of the gap between rows, as each row's start is computed on
            // its own. The strided loop also takes packed RGBA when no plane is wanted.
            if (!A.Packed()) StridedRowToBgr(A, in, out, a);
            else if (A.Channels == 1) GreyRowToBgr(in, out, A.Width);
            else if (A.Channels == 3) RgbRowToBgr(in, out, A.Width);
            else if (a) RgbaRowToBgr(in, out, a, A.Width);
            else StridedRowToBgr(A, in, out, nullptr);
            // The block was allocated unfilled, so the row's tail has to be cleared here: at width
            // 5 the pixels take 15 bytes of a 16-byte row, leaving one to zero.
            std::memset(out + 3 * w, 0, static_cast<size_t>(stride) - 3 * w);
        }
    });
    return block;
}

void ArrayFromBuffer(const TBufferPixels& B, uint8_t* Out, int Channels, const uint8_t* Alpha) {
    const auto w = static_cast<size_t>(B.Width);
    // Rows of Out have no padding, unlike the buffer's, whose step is B.Stride.
    const size_t row = w * static_cast<size_t>(Channels);
    platform::ForEachBand(B.Height, B.Width, [&](int32_t First, int32_t End) {
        for (int32_t y = First; y < End; ++y) {
            // Row y from the top is buffer row Height - 1 - y.
            const uint8_t* in = B.Data + (B.Height - 1 - y) * B.Stride;
            uint8_t* out = Out + static_cast<size_t>(y) * row;
            if (Channels == 1) BgrRowToGrey(in, out, B.Width);
            else if (Channels == 3) BgrRowToRgb(in, out, B.Width);
            else BgrRowToRgba(in, Alpha + static_cast<size_t>(y) * w, out, B.Width);
        }
    });
}

bool BufferIsGrey(const TBufferPixels& B) {
    // The flag only ever goes from true to false, so relaxed loads are enough: a band that sees
    // the change late merely scans a row more. Row order doesn't matter here, hence no flip.
    std::atomic<bool> grey{true};
    platform::ForEachBand(B.Height, B.Width, [&](int32_t First, int32_t End) {
        for (int32_t y = First; y < End && grey.load(std::memory_order_relaxed); ++y)
            if (!RowIsGrey(B.Data + y * B.Stride, B.Width)) grey = false;
    });
    return grey;
}

}  // namespace pyglarion
