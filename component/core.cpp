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

void TPixelBlock::TRelease::operator()(uint8_t* P) const noexcept { platform::ReleasePixelMemory(P, Bytes); }

TPixelBlock TPixelBlock::Allocate(size_t Size, bool Zeroed) {
    if (gAllocationFailureHook && gAllocationFailureHook(Size)) throw platform::EOutOfMemory();
    TPixelBlock block;
    try {
        block.FData = std::unique_ptr<uint8_t[], TRelease>(
            static_cast<uint8_t*>(platform::AllocatePixelMemory(Size, Zeroed)), TRelease{Size});
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
    block.FSize = Size;
    return block;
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
    // The assignment's notification reads the picture into it, unless a
    // handler of the caller's own has taken the bitmap's notification.
    TPixelBlock block;
    int64_t bytes = 0;
    if (!Value->Empty() && platform::Dib24Size(Value->Width(), Value->Height(), bytes) &&
        (static_cast<size_t>(bytes) != FWork.Size() || !FWork))
        block = TPixelBlock::Allocate(static_cast<size_t>(bytes), true);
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
    FBitmap->FreeImage();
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

void TGlarion::LeaveDirectAccess() {
    if (FBitmap->Empty()) throw EGlarionNoBitmap("No bitmap loaded.");
    const int32_t rows = SetDIBits(FBitmap.get(), 0, static_cast<uint32_t>(FWork.Height()), FWork.Data(),
                                   &FWork.Info(), platform::DIB_RGB_COLORS);
    FDirectAccess = false;
    if (rows != FWork.Height()) throw EGlarionBitmapConvert("Unable to set bitmap.");
    Invalidate();
}

void TGlarion::LeaveDirectAccessQuietly() noexcept {
    FDirectAccess = false;
    try {
        if (!FBitmap->Empty() && FWork) {
            SetDIBits(FBitmap.get(), 0, static_cast<uint32_t>(FWork.Height()), FWork.Data(), &FWork.Info(),
                      platform::DIB_RGB_COLORS);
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
    TPixelBlock block;
    if (FWork.Size() == h.biSizeImage && FWork) block = FWork.TakeBlock();
    else if (Block && *Block && Block->Size() == h.biSizeImage) block.Swap(*Block);
    else block = TPixelBlock::Allocate(h.biSizeImage, true);
    const int32_t rows = GetDIBits(FBitmap.get(), 0, height, block.Data(), &info, platform::DIB_RGB_COLORS);
    FWork = TWorkBuffer(info, std::move(block));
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

int32_t WriteBackRows(TGlarion& G, int32_t First, int32_t Last) {
    const TWorkBuffer& work = TControlAccess::Work(G);
    return SetDIBits(G.Bitmap(), static_cast<uint32_t>(First), static_cast<uint32_t>(Last - First), work.Data(),
                     &work.Info(), platform::DIB_RGB_COLORS);
}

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
        platform::TSurface& s = FBitmap->SurfaceForWrite();
        const auto cols = static_cast<size_t>(std::min(oldW, s.Width));
        for (int32_t y = 0; y < s.Height; ++y) {
            uint32_t* row = s.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.Width);
            for (size_t x = 0; x < cols; ++x) row[x] |= 0xFF000000u;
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
        SetDIBits(FBitmap.get(), 0, static_cast<uint32_t>(FWork.Height()), FWork.Data(), &FWork.Info(),
                  platform::DIB_RGB_COLORS);
        throw;
    }
    BindBitmap();
    InstallBuffer(Work);
    Work = TWorkBuffer();
}

}  // namespace glarion
