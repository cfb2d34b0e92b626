// Helpers shared by the fuzz targets: the exceptions a target accepts, and
// the checks of the control's state that hold after every operation.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <glarion/glarion.h>
#include <glarion/qt/imagefile.h>
#include "tokens.h"

namespace fuzz {

// Stops the run so that the fuzzer records the input as a crash.
[[noreturn]] inline void Fail(const std::string& What) {
    std::fprintf(stderr, "fuzz check failed: %s\n", What.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool Condition, const char* What) {
    if (!Condition) Fail(What);
}

// Runs Fn and swallows the exceptions the system raises by design: the
// component's own, the out-of-memory exception of a size guard, a refused
// token and a file error. Any other exception is a fault. Returns true when
// Fn completed.
template <class F>
bool Guarded(F&& Fn) {
    try {
        Fn();
        return true;
    } catch (const glarion::EGlarion&) {
    } catch (const platform::EOutOfMemory&) {
    } catch (const cli::EUsage&) {
    } catch (const cli::ETool&) {
    } catch (const qtbridge::EImageFile&) {
    } catch (const std::exception& e) {
        Fail(std::string("unexpected exception: ") + e.what());
    } catch (...) {
        Fail("unexpected exception of an unknown type");
    }
    return false;
}

// What holds after every operation the caller did not bracket itself: the
// control is out of direct access, and a loaded picture has a header of its
// size and a buffer large enough for it.
inline void CheckControl(const glarion::TGlarion& G) {
    Check(!G.DirectAccess(), "the control was left in direct access");
    const platform::TBitmap& b = *G.Bitmap();
    if (b.Empty()) return;
    const auto& h = G.BitmapInfo().bmiHeader;
    Check(h.biWidth == b.Width() && h.biHeight == b.Height(), "the work buffer's header differs from the bitmap");
    Check(G.Buffer() != nullptr, "a loaded picture without a work buffer");
    Check(G.BufferSize() >= platform::DibStride(h) * h.biHeight, "the work buffer is smaller than the picture");
}

}  // namespace fuzz
