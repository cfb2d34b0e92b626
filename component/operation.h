// Private helpers shared by the operation files of the component.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include <glarion/glarion.h>
#include "pixel.h"
#include "rowbands.h"
#include "view.h"

namespace glarion {

// The progress event of the operation running on this thread, or null: the
// row-band driver reports to it.
extern thread_local const TProgressEvent* gActiveProgress;

// Makes G's progress event the active one for the scope's lifetime (when G
// has one), restoring the previous one after, so nested operations report to
// their own control.
class TProgressScope {
public:
    explicit TProgressScope(const TGlarion& G) : FSaved(gActiveProgress) {
        if (G.OnProgress()) gActiveProgress = &G.OnProgress();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
    ~TProgressScope() { gActiveProgress = FSaved; }

private:
    const TProgressEvent* FSaved;
};

// Brackets one operation: enters direct access unless the caller already did.
// Close() at the end of the work leaves it again (and may raise the
// write-back error); if the scope ends by an exception before that, direct
// access is left quietly, so a failed operation never leaves the control
// stuck in direct access.
class TDirectAccessScope {
public:
    explicit TDirectAccessScope(TGlarion& G) : FProgress(G), FGlarion(G), FEntered(!G.DirectAccess()) {
        if (FEntered) G.SetDirectAccess(true);
    }
    TDirectAccessScope(const TDirectAccessScope&) = delete;
    TDirectAccessScope& operator=(const TDirectAccessScope&) = delete;
    ~TDirectAccessScope() {
        if (FEntered) FGlarion.LeaveDirectAccessQuietly();
    }
    void Close() {
        if (!FEntered) return;
        FEntered = false;
        FGlarion.SetDirectAccess(false);
    }
    // True when the bracket entered direct access itself, so that closing
    // it writes the buffer into the bitmap.
    bool Entered() const { return FEntered; }
    // Closes a bracket whose operation wrote the buffer's rows into the
    // bitmap itself as it went, Rows of them: leaves direct access without
    // writing back again, and raises EGlarionBitmapConvert "Unable to set
    // bitmap." (out of direct access all the same, no repaint) when not
    // every row reached the bitmap, as leaving does.
    void CloseWritten(int32_t Rows) {
        if (!FEntered) return;
        FEntered = false;
        FGlarion.FDirectAccess = false;
        if (Rows != FGlarion.FWork.Height()) throw EGlarionBitmapConvert("Unable to set bitmap.");
        FGlarion.Invalidate();
    }

private:
    TProgressScope FProgress;
    TGlarion& FGlarion;
    bool FEntered;
};

// Brackets an operation that replaces the bitmap as a whole: leaves direct
// access if the caller is in it (the buffer is written into the bitmap, so
// pending edits are part of the picture), and Close() enters it again, which
// raises EGlarionNoBitmap when the new picture is empty. If the scope ends by
// an exception, direct access is entered again quietly while there is a
// picture to enter it on, so a failure keeps the caller's direct access.
class TBitmapReplaceScope {
public:
    explicit TBitmapReplaceScope(TGlarion& G) : FGlarion(G), FLeft(G.DirectAccess()) {
        if (!FLeft) return;
        try {
            G.SetDirectAccess(false);
        } catch (...) {
            Reenter();
            throw;
        }
    }
    TBitmapReplaceScope(const TBitmapReplaceScope&) = delete;
    TBitmapReplaceScope& operator=(const TBitmapReplaceScope&) = delete;
    ~TBitmapReplaceScope() {
        if (FLeft) Reenter();
    }
    void Close() {
        if (!FLeft) return;
        FLeft = false;
        FGlarion.SetDirectAccess(true);
    }

private:
    void Reenter() noexcept {
        try {
            if (!FGlarion.Bitmap()->Empty()) FGlarion.SetDirectAccess(true);
        } catch (...) {
            // Entering fails only on an empty bitmap, tested above.
        }
    }

    TGlarion& FGlarion;
    bool FLeft;
};

// What the operation drivers reach inside the control: its work buffer.
struct TControlAccess {
    static TWorkBuffer& Work(TGlarion& G) { return G.FWork; }
};

// A new block for Work's picture, left as allocated, whose bytes past the
// last row (a block may be larger than its rows need) are Work's: for a
// result that is then written row by row.
inline TWorkBuffer BlockLike(const TWorkBuffer& Work) {
    TWorkBuffer result = TWorkBuffer::Allocate(Work.Info(), Work.Size(), false);
    const size_t used = static_cast<size_t>(Work.Stride()) * static_cast<size_t>(Work.Height());
    if (Work.Size() > used) std::memcpy(result.Data() + used, Work.Data() + used, Work.Size() - used);
    return result;
}

// Rewrites Work through Fn(From, To), which writes To from From: To is
// From's own rows when InPlace and nobody else holds Work's block (Fn then
// works in place), otherwise a new block from NewBlock(Work) that replaces
// Work's when Fn is done, so that the bitmap sharing the block keeps its
// picture, and a failure part way leaves Work as it was.
template <class F, class FNew>
void Rewrite(TWorkBuffer& Work, F&& Fn, bool InPlace, FNew&& NewBlock) {
    if (InPlace && (!Work || Work.Block().Unique())) {
        Fn(TConstView(Work), TView(Work));
        return;
    }
    TWorkBuffer result = NewBlock(static_cast<const TWorkBuffer&>(Work));
    Fn(TConstView(Work), TView(result));
    Work.Swap(result);
}

// Rewrite into a BlockLike block: Fn writes every byte of To's rows,
// padding included.
template <class F>
void Rewrite(TWorkBuffer& Work, F&& Fn) {
    Rewrite(Work, Fn, true, BlockLike);
}

// Repeats a pass over Work up to Passes times, each result becoming Work,
// and stops at the first pass that changes nothing: each pass is a function
// of the buffer alone, so every further one would give the same bytes again.
// Pass(From, To, Compare) writes one pass of From into To (see Rewrite, with
// InPlace and NewBlock) and, when Compare (another pass follows), returns
// whether any byte changed. In place, the passes need no picture beyond the
// one the bitmap keeps until direct access is left.
template <class FNew, class F>
void RunPasses(TWorkBuffer& Work, int32_t Passes, bool InPlace, FNew&& NewBlock, F&& Pass) {
    for (int32_t i = 0; i < Passes; ++i) {
        const bool compare = i + 1 < Passes;
        bool changed = false;
        Rewrite(Work, [&](TConstView From, TView To) { changed = Pass(From, To, compare); }, InPlace, NewBlock);
        if (compare && !changed) break;
    }
}

// Marks a loop function that gains from wider vectors: on x86-64 it gets an
// AVX2 clone beside the baseline one, chosen at run time.
// GLARION_NO_VECTOR_CLONES (a CMake option) builds the baseline loops alone.
// Clang (14) cannot clone function templates, so it builds the baseline
// alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(GLARION_NO_VECTOR_CLONES)
#define GLARION_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLARION_VECTOR_CLONES
#endif

using platform::BandThreadsFor;
using platform::kBandThreshold;
using platform::RunBands;
using platform::TBandFunction;

// The row-band driver (platform::ForEachBand), reporting to the active
// progress event: before the pass, as bands finish on the calling thread,
// and after. With Whole, a stop the event raises once the pass has begun
// lets every band finish, unreported, and is passed on after: a pass that
// rewrites its picture in place is never left half done.
template <class F>
void ForEachRowBand(const platform::TBandPlan& Plan, F&& Fn, bool Whole = false) {
    const int32_t rows = Plan.Rows;
    if (rows <= 0) return;
    const TProgressEvent* progress = gActiveProgress;
    if (!progress) {
        platform::ForEachBand(Plan, Fn, [](int32_t) {});
        return;
    }
    (*progress)(0, rows);
    std::exception_ptr stop;
    platform::ForEachBand(Plan, Fn, [&](int32_t Done) {
        if (Done >= rows || stop) return;
        if (!Whole) {
            (*progress)(Done, rows);
            return;
        }
        try {
            (*progress)(Done, rows);
        } catch (...) {
            stop = std::current_exception();
        }
    });
    if (stop) std::rethrow_exception(stop);
    (*progress)(rows, rows);
}

template <class F>
void ForEachRowBand(int32_t Rows, int64_t PixelsPerRow, F&& Fn) {
    ForEachRowBand(platform::PlanBands(Rows, PixelsPerRow), Fn);
}

// Weights of a 3 x 3 kernel in screen order: the top row on screen (the
// highest buffer rows, kernel Row 2) first, each row from left to right.
using TScreenRows = int32_t[3][3];

// A 3 x 3 kernel of those weights, anchored in the middle, with Multiplier
// 1, the given Divisor and Bias 0.
std::unique_ptr<TGlarionKernel> MakeKernel3(const TScreenRows& Rows, int32_t Divisor);

// P[i] := Table[P[i]] for the N bytes at P.
void TableRun(uint8_t* P, size_t N, const uint8_t* Table);

// The two factors of a compositing operator, before rounding: each channel
// becomes A * FactorA + B * FactorB (A this picture, B the other one). The
// alphas are limited to 0..1 first (NaN counts as 0). IN and OUT have one
// factor in single precision and FactorB 0; ATOP's are single precision
// unless premultiplied. Op must be one of the six operators.
struct TBlendFactors {
    long double A, B;
};
TBlendFactors BlendFactors(TAlphaBlendOp Op, bool Premultiplied, float Alpha, float BitmapAlpha);

// Calls Fn(bytes, count) on runs of channel bytes that together cover every
// pixel of Picture and none of the row padding: a band's rows as one run
// when rows carry no padding, otherwise one run per row. Large pictures are
// split into row bands on several threads.
// Done(First, Last) follows each band's runs on its thread.
template <class F, class FDone>
void ForEachChannelRun(TView Picture, F&& Fn, FDone&& Done) {
    const size_t bytes = Picture.RowBytes();
    ForEachRowBand(Picture.Height(), Picture.Width(), [&](int32_t First, int32_t Last) {
        if (static_cast<ptrdiff_t>(bytes) == Picture.Stride()) {
            Fn(Picture.Row(First), bytes * static_cast<size_t>(Last - First));
        } else {
            for (int32_t r = First; r < Last; ++r) Fn(Picture.Row(r), bytes);
        }
        Done(First, Last);
    });
}

template <class F>
void ForEachChannelRun(TView Picture, F&& Fn) {
    ForEachChannelRun(Picture, Fn, [](int32_t, int32_t) {});
}

// Runs Fn(bytes, count) over every channel byte of G's picture (see
// ForEachChannelRun), inside one operation bracket, through Rewrite: into a
// block of the buffer's own while the bitmap shares the buffer's, each band
// copying a few rows at a time and mapping them while they are still in
// cache, which reads the shared picture once instead of copying it whole
// first.
template <class F>
void MapChannels(TGlarion& G, F Fn) {
    TDirectAccessScope scope(G);
    Rewrite(TControlAccess::Work(G), [&](TConstView From, TView To) {
        if (From.Data() == To.Data()) {
            ForEachChannelRun(To, Fn);
            return;
        }
        const size_t bytes = To.RowBytes(), stride = static_cast<size_t>(To.Stride());
        // Rows of about 128 KiB at a time: copied and mapped within the cache.
        const auto chunk = static_cast<int32_t>(std::max<size_t>(1, (size_t{128} << 10) / std::max<size_t>(stride, 1)));
        ForEachRowBand(To.Height(), To.Width(), [&](int32_t First, int32_t Last) {
            for (int32_t r = First; r < Last; r += chunk) {
                const int32_t n = std::min(chunk, Last - r);
                std::memcpy(To.Row(r), From.Row(r), stride * static_cast<size_t>(n));
                if (bytes == stride) Fn(To.Row(r), bytes * static_cast<size_t>(n));
                else
                    for (int32_t i = r; i < r + n; ++i) Fn(To.Row(i), bytes);
            }
        });
    });
    scope.Close();
}

// Zeroes every byte of Picture's block (Size bytes: its rows and any bytes
// past them) outside the pixels of columns Left .. Left + Cols - 1 and rows
// Bottom .. Bottom + Rows - 1, which a pass then writes: a frame that stays
// black, the row padding, the tail. Cols or Rows below 1 clear everything.
void ClearOutside(TView Picture, size_t Size, int32_t Left, int32_t Bottom, int32_t Cols, int32_t Rows);

// Passes of Kernel over G's work buffer inside one operation bracket (see
// RunPasses); raises EGlarionKernel for a kernel the engine cannot run.
void KernelPasses(TGlarion& G, const TGlarionKernel& Kernel, int32_t Passes);

}  // namespace glarion
