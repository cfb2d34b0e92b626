// The core's conversions between the bitmap and the work buffer.
#include "pictures.h"

using glarion::TGlarion;

void RegisterCoreBenchmarks() {
    // The bitmap's change notification: the work buffer re-read (GetDIBits).
    bench::RegisterOnSizes("BitmapChanged", [](TGlarion& g) { g.BitmapChanged(nullptr); });
    // Leaving direct access writes the buffer into the bitmap (SetDIBits);
    // entering again costs nothing.
    bench::RegisterOnSizes("LeaveDirectAccess", [](TGlarion& g) {
        g.SetDirectAccess(false);
        g.SetDirectAccess(true);
    });
}
