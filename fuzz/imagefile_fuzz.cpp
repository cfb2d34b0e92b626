// Fuzz target: the bytes of an image file. The first byte picks one
// operation, the rest is the file: it is loaded through the image-file
// checks, assigned to a control, the operation runs, and the result is
// encoded as a BMP, whose pixel rows must be the work buffer's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {

// One typical call of each operation the tool knows; a token the table does
// not hold (yet) is skipped.
const char* const kOperations[] = {
    "invert", "square", "add=20", "subtract=40,reverse", "multiply=1.5", "logicaland=240",
    "logicalor=15", "logicalxor=85", "shiftleft=3", "shiftright=9",
    "applykernel=3,3,1,1,1,16,0,1,2,1,2,4,2,1,2,1", "blur", "smooth=vertical", "sobel=horizontal",
    "isotropic=vertical", "compass=topleft", "emboss=right", "motionblur=bottomleft,3", "flip=both",
    "zoomin=2", "zoomout=2", "erode=1", "dilate=2", "opening=1", "closing=1", "median", "mosaic=2",
};

// Pictures of up to this many pixels are decoded; larger ones must be
// refused from their header.
constexpr int64_t kMaxPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const char* token = kOperations[Data[0] % std::size(kOperations)];
    platform::TBitmap picture;
    if (!fuzz::Guarded([&] { imagefile::LoadBitmapFromBytes(Data + 1, Size - 1, picture, kMaxPixels); })) {
        fuzz::Check(picture.Empty(), "a failed load changed the bitmap");
        return 0;
    }
    fuzz::Check(!picture.Empty(), "a successful load gave an empty picture");
    fuzz::Check(int64_t{picture.Width()} * picture.Height() <= kMaxPixels, "a picture over the limit was loaded");

    glarion::TGlarion control(nullptr);
    control.SetBitmap(&picture);
    fuzz::CheckControl(control);
    cli::TAction action;
    if (!fuzz::Guarded([&] { action = cli::ParseToken(token).Action; })) return 0;
    cli::TToolContext context{control, kMaxPixels};
    fuzz::Guarded([&] { action(context); });
    fuzz::CheckControl(control);
    if (control.Bitmap()->Empty()) return 0;

    const std::vector<uint8_t> file = imagefile::EncodeBitmapAsBmp(*control.Bitmap());
    const auto& h = control.BitmapInfo().bmiHeader;
    const auto stride = static_cast<size_t>(platform::DibStride(h));
    fuzz::Check(file.size() == 54 + stride * static_cast<size_t>(h.biHeight), "the BMP has the wrong size");
    for (int32_t r = 0; r < h.biHeight; ++r)
        fuzz::Check(std::memcmp(file.data() + 54 + r * stride, control.Buffer() + r * stride,
                                3 * static_cast<size_t>(h.biWidth)) == 0,
                    "the BMP's pixels differ from the work buffer");
    return 0;
}
