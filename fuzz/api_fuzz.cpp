// Fuzz target: the component's API driven directly, as a program using the
// control would: pictures of 8-bit palette, 24- and 32-bit formats and odd
// sizes, pixel and row writes at the edges of the picture, kernel settings in
// any order followed by ApplyKernel, and direct access entered and left
// between operations.
//
// Input layout: a sequence of steps, each a selector byte followed by the
// bytes that step reads (see Step below); it ends with the input, or where
// the next operation would pass the input's share of pixel work.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"

namespace {

using glarion::TGlarion;
using glarion::TRGBPixel;

constexpr int64_t kMaxZoomedPixels = 1 << 16;

// The pixel work one input may ask for in all: pixels times the taps of a
// kernel, the passes of an operation, or the check of the buffer after
// every step. A large kernel on an enlarged picture, step after step, would
// otherwise cost seconds an input, spent in the pixel loops rather than in
// the control logic this target is for.
constexpr int64_t kWorkPerInput = int64_t{1} << 20;

class TWork {
public:
    // False, taking nothing, when Cost no longer fits: the input ends there.
    bool Take(int64_t Cost) {
        if (Cost > FLeft) {
            FLeft = 0;
            return false;
        }
        FLeft -= Cost;
        return true;
    }
    bool Spent() const { return FLeft == 0; }

private:
    int64_t FLeft = kWorkPerInput;
};

TRGBPixel Pixel(fuzz::TReader& R) {
    const uint8_t b = R.Byte(), g = R.Byte(), r = R.Byte();
    return {b, g, r};
}

// A picture of 1..33 x 1..33 pixels. An 8-bit picture gets a palette of
// 1..16 colours and only those colours; the others take their pixels from
// the input (a fixed pattern where it runs out).
std::unique_ptr<platform::TBitmap> Picture(fuzz::TReader& R) {
    const uint8_t kind = R.Byte();
    platform::TSurface s;
    s.Width = 1 + R.Byte() % 33;
    s.Height = 1 + R.Byte() % 33;
    s.Pixels.resize(static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height));
    const auto format = static_cast<platform::TPixelFormat>(kind % 3);
    std::vector<platform::TColor> palette;
    if (format == platform::pf8bit) {
        palette.resize(1 + R.Byte() % 16);
        for (auto& c : palette) c = platform::ColorFromArgb(0xFF000000u | R.Value<uint32_t>());
    }
    for (size_t i = 0; i < s.Pixels.size(); ++i) {
        const uint32_t pattern = static_cast<uint32_t>(i * 2654435761u);
        if (format == platform::pf8bit) {
            s.Pixels[i] = platform::ArgbFromColor(palette[(R.Left() > 0 ? R.Byte() : pattern) % palette.size()]);
        } else {
            const uint32_t alpha = format == platform::pf32bit ? uint32_t{R.Byte()} << 24 : 0xFF000000u;
            s.Pixels[i] = alpha | ((R.Left() >= 3 ? R.Value<uint32_t>() : pattern) & 0xFFFFFFu);
        }
    }
    auto b = std::make_unique<platform::TBitmap>();
    b->SetImage(std::move(s), format, std::move(palette));
    return b;
}

// A row or column index: mostly an edge (first, last, next to them),
// sometimes any one inside.
int32_t EdgeIndex(fuzz::TReader& R, int32_t Count) {
    const uint8_t v = R.Byte();
    switch (v % 5) {
        case 0: return 0;
        case 1: return Count - 1;
        case 2: return Count > 1 ? 1 : 0;
        case 3: return Count > 1 ? Count - 2 : 0;
        default: return (v / 5) % Count;
    }
}

// Kernel sizes 1..9 mostly, and sometimes one the engine must refuse.
int32_t KernelSize(fuzz::TReader& R) {
    const uint8_t v = R.Byte();
    return v < 240 ? 1 + v % 9 : static_cast<int32_t>(v) - 245;  // -5 .. 10
}

// A kernel value: small, or an extreme that the accumulator must hold.
int32_t KernelValue(fuzz::TReader& R) {
    const uint8_t v = R.Byte();
    if (v < 200) return static_cast<int32_t>(v) - 100;
    return R.Value<int32_t>();
}

// The buffer holds the bitmap's picture: what leaving direct access wrote,
// or what the last change notification read.
void CheckMirrors(const TGlarion& G) {
    if (G.Bitmap()->Empty()) return;
    const auto& h = G.BitmapInfo().bmiHeader;
    fuzz::Check(fuzz::PixelRows(*G.Bitmap()) == fuzz::PixelRows(G.Buffer(), platform::DibStride(h), h.biWidth, h.biHeight),
                "the buffer does not mirror the bitmap");
}

// What holds after every step: a loaded picture has a header of its size
// and a buffer large enough for it; outside direct access the buffer
// mirrors the bitmap.
void CheckState(const TGlarion& G) {
    const platform::TBitmap& b = *G.Bitmap();
    if (b.Empty()) return;
    const auto& h = G.BitmapInfo().bmiHeader;
    fuzz::Check(h.biWidth == b.Width() && h.biHeight == b.Height(), "the work buffer's header differs from the bitmap");
    fuzz::Check(G.Buffer() != nullptr, "a loaded picture without a work buffer");
    fuzz::Check(G.BufferSize() >= platform::DibStride(h) * h.biHeight, "the work buffer is smaller than the picture");
    if (!G.DirectAccess()) CheckMirrors(G);
}

// The pixel work of operation Op with argument Arg on W x H pixels.
int64_t OperationWork(uint8_t Op, uint8_t Arg, int64_t W, int64_t H) {
    const int64_t pixels = W * H;
    switch (Op % 10) {
        case 2:
        case 3: return 9 * (Arg % 4) * pixels;             // erode, dilate: 3 x 3 a pass
        case 4: return 9 * pixels;                         // median
        case 6: return 3 * (Arg / 9 % 4) * pixels;         // motion blur: three taps a pass
        case 7: return 16 * pixels * (Arg % 4) * (Arg % 4);  // zoom in: interpolated, larger
        default: return pixels;
    }
}

void Step(fuzz::TReader& R, TGlarion& G, glarion::TGlarionKernel& K, TWork& Work) {
    const bool loaded = !G.Bitmap()->Empty();
    const int32_t w = loaded ? G.BitmapInfo().bmiHeader.biWidth : 0;
    const int32_t h = loaded ? G.BitmapInfo().bmiHeader.biHeight : 0;
    switch (R.Byte() % 14) {
        case 0: {
            const auto b = Picture(R);
            G.SetBitmap(b.get());
            break;
        }
        case 1:
            G.SetDirectAccess(!G.DirectAccess());
            break;
        case 2:
        case 3: {
            // A pixel written inside direct access reads back, through the
            // pixel and the row accessor alike.
            if (!loaded || !G.DirectAccess()) break;
            const int32_t row = EdgeIndex(R, h), col = EdgeIndex(R, w);
            const TRGBPixel p = Pixel(R);
            if (R.Byte() % 2) G.SetPixels(row, col, p);
            else G.ScanLine(row).SetPixels(col, p);
            fuzz::Check(G.Pixels(row, col) == p && G.ScanLine(row).Pixels(col) == p, "a written pixel does not read back");
            break;
        }
        case 4: K.SetWidth(KernelSize(R)); break;
        case 5: K.SetHeight(KernelSize(R)); break;
        case 6:
            if (K.Width() >= 1 && K.Height() >= 1)
                K.SetValues(R.Byte() % K.Width(), R.Byte() % K.Height(), KernelValue(R));
            break;
        case 7: K.SetCenterX(static_cast<int8_t>(R.Byte())); break;
        case 8: K.SetCenterY(static_cast<int8_t>(R.Byte())); break;
        case 9: {
            const uint8_t which = R.Byte();
            const int32_t v = KernelValue(R);
            if (which % 3 == 0) K.SetMultiplier(v);
            else if (which % 3 == 1) K.SetDivisor(v);
            else K.SetBias(v);
            break;
        }
        case 10:
        case 11:
            if (Work.Take(int64_t{w} * h * std::max(1, K.Width()) * std::max(1, K.Height()))) G.ApplyKernel(&K);
            break;
        default: {
            // Operations of every kind between the edits.
            const uint8_t op = R.Byte();
            const uint8_t arg = R.Byte();
            if (!Work.Take(OperationWork(op, arg, w, h))) break;
            switch (op % 10) {
                case 0: G.Invert(); break;
                case 1: G.Add(static_cast<int16_t>(static_cast<int8_t>(arg))); break;
                case 2: G.Erode(arg % 4); break;
                case 3: G.Dilate(arg % 4); break;
                case 4: G.Median(); break;
                case 5: G.Flip(static_cast<glarion::TFlipMode>(arg % 4)); break;
                case 6: G.MotionBlur(static_cast<glarion::TDirection>(arg % 9), arg / 9 % 4); break;
                case 7:
                    // Kept small: a chain of zooms would grow without end.
                    if (int64_t{w} * h * (arg % 4) * (arg % 4) <= kMaxZoomedPixels) G.ZoomIn(arg % 4);
                    break;
                case 8: G.ZoomOut(arg % 4); break;
                default: G.Mosaic(arg % 4 - 1); break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::TReader in(Data, Size);
    TGlarion control(nullptr);
    auto kernel = std::make_unique<glarion::TGlarionKernel>(&control);
    TWork work;
    for (int steps = 0; in.Left() > 0 && steps < 64 && !work.Spent(); ++steps) {
        fuzz::Guarded([&] { Step(in, control, *kernel, work); });
        CheckState(control);
        const auto& header = control.BitmapInfo().bmiHeader;
        if (!control.Bitmap()->Empty()) work.Take(2 * int64_t{header.biWidth} * header.biHeight);
    }
    // Direct access left at the end writes the picture back.
    if (control.DirectAccess() && fuzz::Guarded([&] { control.SetDirectAccess(false); })) CheckMirrors(control);
    return 0;
}
