// Private helpers shared by the operation files of the component.
#pragma once

#include <new>
#include <vector>

#include "glarion.h"

namespace glarion {

// Brackets one operation: enters direct access unless the caller already did.
// Close() at the end of the work leaves it again (and may raise the
// write-back error); if the scope ends by an exception before that, direct
// access is left quietly, so a failed operation never leaves the control
// stuck in direct access.
class TDirectAccessScope {
public:
    explicit TDirectAccessScope(TGlarion& G) : FGlarion(G), FEntered(!G.DirectAccess()) {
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

private:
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

// Marks a loop function that gains from wider vectors: on x86-64 it gets an
// AVX2 clone beside the baseline one, chosen at run time.
// Define GLARION_NO_VECTOR_CLONES to build the baseline loops alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(GLARION_NO_VECTOR_CLONES)
#define GLARION_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLARION_VECTOR_CLONES
#endif

// Working rows of an operation (packed pixels, accumulators): a failed
// allocation raises platform::EOutOfMemory like a failed pixel block.
template <class T>
std::vector<T> WorkingRows(size_t Count) {
    try {
        return std::vector<T>(Count);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
}

// Pixels packed as Blue | Green << 8 | Red << 16 in one 32-bit word, for
// loops that compare whole pixels across a row.
inline uint32_t PackPixel(const uint8_t* P) { return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16; }
inline void UnpackPixel(uint8_t* P, uint32_t V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
    P[2] = static_cast<uint8_t>(V >> 16);
}
inline void PackRow(const uint8_t* Row, int32_t W, uint32_t* Out) {
    for (int32_t c = 0; c < W; ++c) Out[c] = PackPixel(Row + 3 * static_cast<ptrdiff_t>(c));
}
// All ones when packed P is majority-greater than packed Q, else 0; written
// without branches so that loops over a row vectorise.
inline uint32_t MajorityGreaterMask(uint32_t P, uint32_t Q) {
    const uint32_t n = uint32_t((P & 0xFF) > (Q & 0xFF)) + uint32_t((P & 0xFF00) > (Q & 0xFF00)) +
                       uint32_t((P & 0xFF0000) > (Q & 0xFF0000));
    return n >= 2 ? ~0u : 0u;
}

// P is strictly greater than Q in at least two of the three channels.
inline bool MajorityGreater(TRGBPixel P, TRGBPixel Q) {
    return int(P.Blue > Q.Blue) + int(P.Green > Q.Green) + int(P.Red > Q.Red) >= 2;
}

inline TRGBPixel LoadPixel(const uint8_t* P) { return {P[0], P[1], P[2]}; }
inline void StorePixel(uint8_t* P, TRGBPixel V) {
    P[0] = V.Blue;
    P[1] = V.Green;
    P[2] = V.Red;
}

// Calls F(row, bytes) for every row of a 24-bit buffer from row 0 up, with the
// row's pixel bytes (3 * biWidth, the padding excluded).
template <class F>
void ForEachRow(uint8_t* Buffer, const BITMAPINFO& Info, F&& Fn) {
    const ptrdiff_t stride = StrideOf(Info);
    const int32_t bytes = 3 * Info.bmiHeader.biWidth;
    for (int32_t r = 0; r < Info.bmiHeader.biHeight; ++r) Fn(Buffer + r * stride, bytes);
}

// Replaces every channel byte c of the picture by Fn(c), inside one
// operation bracket.
template <class F>
void TGlarion::MapChannels(F Fn) {
    TDirectAccessScope scope(*this);
    ForEachRow(FBuffer.Data(), FBitmapInfo, [&](uint8_t* __restrict row, int32_t bytes) {
        for (int32_t i = 0; i < bytes; ++i) row[i] = Fn(row[i]);
    });
    scope.Close();
}

}  // namespace glarion
