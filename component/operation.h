// Private helpers shared by the operation files of the component.
#pragma once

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
