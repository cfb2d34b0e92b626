// The control itself: creation, painting, the bitmap and its work buffer,
// direct access, and access to foreign 24-bit buffers.
#include <algorithm>
#include <cstring>
#include <new>

#include <glarion/platform/pixelmemory.h>
#include <glarion/glarion.h>
#include "operation.h"
#include "testing.h"

namespace glarion {

using platform::GetDIBits;
using platform::SetDIBits;

namespace {

TAllocationFailureHook gAllocationFailureHook = nullptr;

}  // namespace

void SetAllocationFailureHook(TAllocationFailureHook Hook) { gAllocationFailureHook = Hook; }

TPixelBlock TPixelBlock::Allocate(size_t Size, bool Zeroed) {
    if (gAllocationFailureHook && gAllocationFailureHook(Size)) throw platform::EOutOfMemory();
    try {
        return TPixelBlock(platform::TPixelBlock::Allocate(Size, Zeroed));
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
}

void TPixelBlock::Unshare() {
    if (!*this || Unique()) return;
    // The copy is an allocation of the component like any other.
    if (gAllocationFailureHook && gAllocationFailureHook(Size())) throw platform::EOutOfMemory();
    try {
        platform::TPixelBlock::Unshare();
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
}

TRGBPixel RGBPixel(uint8_t Red, uint8_t Green, uint8_t Blue) { return {Blue, Green, Red}; }

void GetDIB24(const TBitmap* Bitmap, TPixelBlock& Buffer, int32_t& Size, BITMAPINFO& Info) {
    platform::FillDib24Header(Info.bmiHeader, Bitmap->Width(), Bitmap->Height());
    GetDIBits(Bitmap, 0, static_cast<uint32_t>(Bitmap->Height()), nullptr, &Info, platform::DIB_RGB_COLORS);
    auto& h = Info.bmiHeader;
    if (h.biSizeImage == 0) h.biSizeImage = static_cast<uint32_t>(platform::DibStride(h) * h.biHeight);
    Size = static_cast<int32_t>(h.biSizeImage);
    Buffer = TPixelBlock::Allocate(static_cast<size_t>(Size), true);
    if (GetDIBits(Bitmap, 0, static_cast<uint32_t>(Bitmap->Height()), Buffer.Data(), &Info,
                  platform::DIB_RGB_COLORS) == 0) {
        Buffer.Reset();
        throw EGlarionBitmapConvert("Unable to get bitmap.");
    }
}

TScanline MakeScanline(uint8_t* Buffer, const BITMAPINFO& Info, int32_t Row) {
    return TScanline(Buffer + Row * StrideOf(Info));
}

void PutPixel24(uint8_t* Buffer, const BITMAPINFO& Info, int32_t Row, int32_t Col, TRGBPixel Pixel) {
    MakeScanline(Buffer, Info, Row).SetPixels(Col, Pixel);
}

// --- TGlarion ----------------------------------------------------------------

TGlarion::TGlarion(TComponent* AOwner) : TGraphicControl(AOwner) {
    FAbout = std::make_unique<platform::TStringList>();
    FAbout->Add("Component: TGlarion");
    FAbout->Add("Version: 2.0");
    FAbout->Add("Author: The Glarion project");
    FAbout->Add("E-mail: glarion@glarion.example");
    FBitmap = std::make_unique<TBitmap>();
    BindBitmap();
    SetWidth(65);
    SetHeight(65);
    Canvas().Brush().SetStyle(platform::bsClear);
    Canvas().Pen().SetStyle(platform::psDash);
}

TGlarion::~TGlarion() {
    try {
        SetDirectAccess(false);
    } catch (...) {
        // A destructor cannot report the failed write-back; the bitmap is
        // about to go anyway.
    }
    FWork.TakeBlock();
    FBitmap->OnChange = nullptr;
}

// The control's own change handler on its bitmap. SetBitmap points Block at
// the block it allocated for the new picture while it assigns it; at every
// other time Block is null and a notification allocates what it needs.
struct TGlarion::TBitmapHandler {
    TGlarion* Control;
    TPixelBlock* Block;
    void operator()(platform::TObject*) const { Control->Reread(Block); }
};

void TGlarion::BindBitmap() { FBitmap->OnChange = TBitmapHandler{this, nullptr}; }

void TGlarion::Paint() {
    // One pixel narrower and lower than the control: the last column and row
    // are never painted from the bitmap.
    const platform::TRect r{0, 0, Width() - 1, Height() - 1};
    Canvas().CopyRect(r, FBitmap->Canvas(), r);
    if (Designing() && FBitmap->Empty()) Canvas().Rectangle(0, 0, Width() - 1, Height() - 1);
}

void TGlarion::SetBitmap(const TBitmap* Value) {
    if (FDirectAccess) return;
    if (Value == FBitmap.get()) {
        // Assigning a bitmap to itself changes nothing and notifies nobody:
        // read the buffer afresh as any assignment of the same picture does.
        BitmapChanged(FBitmap.get());
        Invalidate();
        return;
    }
    if (Value == nullptr) {
        FBitmap->OnChange = nullptr;
        FBitmap = std::make_unique<TBitmap>();
        BindBitmap();
        return;
    }
    // Allocate the new picture's buffer before the bitmap changes, so that a
    // failed allocation leaves bitmap, buffer and header as they were
    // instead of a bitmap of the new size beside a buffer of the old one.
    // The assignment shares Value's pixels; its notification copies them
    // into the buffer (the buffer's own block when it has the size and
    // nobody else holds it), unless a handler of the caller's own has taken
    // the bitmap's notification. The bitmap then shares the buffer's block,
    // so that it no longer shares Value's.
    TPixelBlock block;
    int64_t bytes = 0;
    if (!Value->Empty() && platform::Dib24Size(Value->Width(), Value->Height(), bytes)) {
        // The owners of the buffer's block once the bitmap holds Value's.
        const long owners = FWork.Block().Owners() - (FWork && FWork.Data() == FBitmap->Pixels().Data() ? 1 : 0) +
                            (FWork && FWork.Data() == Value->Pixels().Data() ? 1 : 0);
        if (static_cast<size_t>(bytes) != FWork.Size() || !FWork || owners != 1)
            block = TPixelBlock::Allocate(static_cast<size_t>(bytes), true);
    }
    TPixelBlock alpha = Value->AlphaBlock();
    alpha.Unshare();
    const bool heard = HearsOwnBitmap();
    const auto lend = [this](TPixelBlock* Block) {
        if (auto* own = FBitmap->OnChange.target<TBitmapHandler>()) own->Block = Block;
    };
    lend(&block);
    try {
        FBitmap->Assign(Value);
    } catch (...) {
        lend(nullptr);
        throw;
    }
    lend(nullptr);
    if (heard && FWork && !FBitmap->Empty() && FWork.Width() == FBitmap->Width() && FWork.Height() == FBitmap->Height() &&
        FWork.Data() != Value->Pixels().Data()) {
        FBitmap->AdoptPixels(FWork.Block(), FBitmap->Width(), FBitmap->Height());
        FBitmap->SetAlpha(std::move(alpha));
    } else {
        FBitmap->FreeImage();
    }
    Invalidate();
}

void TGlarion::SetDirectAccess(bool Value) {
    if (Value == FDirectAccess) return;
    if (Value) EnterDirectAccess();
    else LeaveDirectAccess();
}

void TGlarion::EnterDirectAccess() {
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    FDirectAccess = true;
}

int32_t TGlarion::WriteBack() {
    // A buffer of the bitmap's size is the bitmap's whole picture: the
    // bitmap shares its block (every pixel opaque, as writing every row
    // leaves it). Any other size copies the rows that fit.
    if (FWork && FWork.Width() == FBitmap->Width() && FWork.Height() == FBitmap->Height() &&
        FWork.Stride() == FBitmap->Stride()) {
        FBitmap->AdoptPixels(FWork.Block(), FWork.Width(), FWork.Height());
        return FWork.Height();
    }
    return SetDIBits(FBitmap.get(), 0, static_cast<uint32_t>(FWork.Height()), FWork.Data(), &FWork.Info(),
                     platform::DIB_RGB_COLORS);
}

void TGlarion::LeaveDirectAccess() {
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    const int32_t rows = WriteBack();
    FDirectAccess = false;
    if (rows != FWork.Height()) throw EGlarionBitmapConvert("Unable to set bitmap.");
    Invalidate();
}

void TGlarion::LeaveDirectAccessQuietly() noexcept {
    FDirectAccess = false;
    try {
        if (!FBitmap->Empty() && FWork) {
            WriteBack();
            Invalidate();
        }
    } catch (...) {
        // The original failure is the one to report.
    }
}

void TGlarion::BitmapChanged(platform::TObject*) { Reread(nullptr); }

void TGlarion::Reread(TPixelBlock* Block) {
    const bool wasOpen = FDirectAccess;
    if (FBitmap->Empty()) {
        // In direct access the buffer has nowhere to go: leaving fails as
        // leaving without a picture always does, and the control stays in
        // direct access with its buffer, which a bitmap given a size again
        // takes back. Outside direct access the buffer goes with the picture.
        if (wasOpen) throw EGlarionNoBitmap("No bitmap loaded.");
        FWork.TakeBlock();
        return;
    }
    // In direct access the buffer is authoritative: write it back first. A
    // bitmap made lower in direct access takes the rows that still fit; the
    // others have nowhere to go, and the re-read below follows the new size
    // instead of leaving the old header over the smaller bitmap.
    if (wasOpen) {
        if (FBitmap->Height() < FWork.Height()) LeaveDirectAccessQuietly();
        else SetDirectAccess(false);
    }
    // Build the new header aside and commit it with its buffer, so that a
    // failed allocation leaves header and buffer matching each other.
    BITMAPINFO info = BufferHeader(*FBitmap);
    const auto height = static_cast<uint32_t>(FBitmap->Height());
    const auto& h = info.bmiHeader;
    const platform::TPixelBlock& pixels = FBitmap->Pixels();
    int32_t rows = 0;
    if (!Block && pixels.Size() == h.biSizeImage && FBitmap->Stride() == StrideOf(info)) {
        // The buffer shares the bitmap's block; whichever writes first makes
        // the bytes its own.
        FWork = TWorkBuffer(info, TPixelBlock(pixels));
        rows = FBitmap->Height();
    } else {
        // SetBitmap's re-read (which keeps the buffer's block when it has the
        // size and nobody else holds it), or a bitmap whose block is larger
        // than its rows need: a copy of the rows.
        TPixelBlock block;
        if (FWork.Size() == h.biSizeImage && FWork && FWork.Block().Unique()) block = FWork.TakeBlock();
        else if (Block && *Block && Block->Size() == h.biSizeImage) block.Swap(*Block);
        else block = TPixelBlock::Allocate(h.biSizeImage, true);
        rows = GetDIBits(FBitmap.get(), 0, height, block.Data(), &info, platform::DIB_RGB_COLORS);
        FWork = TWorkBuffer(info, std::move(block));
    }
    if (rows != FBitmap->Height()) {
        FDirectAccess = false;
        throw EGlarionBitmapConvert("Unable to get bitmap.");
    }
    if (wasOpen) EnterDirectAccess();
}

BITMAPINFO TGlarion::BufferHeader(const TBitmap& Bitmap) const {
    BITMAPINFO info = FWork.Info();
    platform::FillDib24Header(info.bmiHeader, Bitmap.Width(), Bitmap.Height());
    GetDIBits(&Bitmap, 0, static_cast<uint32_t>(Bitmap.Height()), nullptr, &info, platform::DIB_RGB_COLORS);
    auto& h = info.bmiHeader;
    if (h.biSizeImage == 0) h.biSizeImage = static_cast<uint32_t>(platform::DibStride(h) * h.biHeight);
    return info;
}

bool TGlarion::HearsOwnBitmap() const { return FBitmap->OnChange.target<TBitmapHandler>() != nullptr; }

void TGlarion::InstallBuffer(TWorkBuffer& Work) { FWork.Swap(Work); }

void TGlarion::ResizeInstalling(int32_t Width, int32_t Height, TWorkBuffer& Work) {
    // The change notifications of the two resizes would re-read the buffer
    // at each size on the way, only for Work to replace it at once; they do
    // what can be seen of them instead. Outside direct access that is
    // nothing. In direct access the first writes the buffer back into the
    // taller bitmap and the second writes back what the re-read would have
    // held: the bitmap's own colours over the old width, made opaque; each
    // repaints. The buffer itself stays as it is until Work replaces it.
    const int32_t oldW = FWork.Width(), oldH = FWork.Height();
    const bool wasOpen = FDirectAccess;
    int notifications = 0;
    FBitmap->OnChange = [this, wasOpen, oldW, &notifications](platform::TObject*) {
        if (!wasOpen || FBitmap->Empty()) return;
        if (++notifications == 1) {
            SetDirectAccess(false);
            EnterDirectAccess();
            return;
        }
        if (FBitmap->Alpha()) {
            uint8_t* alpha = FBitmap->AlphaForWrite();
            const auto width = static_cast<size_t>(FBitmap->Width());
            const auto cols = static_cast<size_t>(std::min(oldW, FBitmap->Width()));
            for (int32_t y = 0; y < FBitmap->Height(); ++y) std::memset(alpha + static_cast<size_t>(y) * width, 0xFF, cols);
        }
        Invalidate();
    };
    try {
        FBitmap->SetHeight(Height);
        FBitmap->SetWidth(Width);
    } catch (...) {
        FBitmap->OnChange = nullptr;
        try {
            FBitmap->SetSize(oldW, oldH);
        } catch (...) {
            // Shrinking back failed as well: the buffer below still matches
            // the header restored with it.
        }
        BindBitmap();
        FDirectAccess = wasOpen;
        WriteBack();
        throw;
    }
    BindBitmap();
    InstallBuffer(Work);
    Work = TWorkBuffer();
}

}  // namespace glarion
