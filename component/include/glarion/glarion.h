// TGlarion: an image-processing control that owns a bitmap and keeps beside
// it a 24-bit work buffer, which every operation reads and rewrites.
//
// Conventions, stated once for the whole component:
// - The work buffer is a bottom-up DIB: row 0 is the bottom row of the
//   picture, column 0 the leftmost; each row is (Width * 3) bytes rounded up
//   to a multiple of 4 (the stride); a pixel is three bytes Blue, Green, Red.
//   Every Row argument counts rows in this order.
// - Outside direct access the buffer mirrors the bitmap: every change of the
//   bitmap re-reads it. An operation enters direct access unless the caller
//   did, edits the buffer, and leaves direct access (writing the buffer into
//   the bitmap and repainting) only if it entered it. A caller that enters
//   direct access itself can chain operations and pay for one write-back.
// - If an operation that entered direct access itself fails, it leaves
//   direct access again before the exception propagates, writing back the
//   buffer as the failure left it. A caller's own direct access is kept.
// - Channel results are limited to 0..255. Floating-point results round
//   halves to even; kernel scaling rounds halves away from zero; integer
//   averages truncate.
// - Pixel accessors (Pixels, ScanLine, TScanline, MakeScanline, PutPixel24)
//   and the kernel's Values check nothing: callers keep rows and columns
//   within the picture. Builds without NDEBUG assert it where the accessor
//   knows the size (Pixels, SetPixels, ScanLine, Values).
// - Failures are exceptions derived from EGlarion with fixed messages.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/dib.h>
#include <glarion/platform/graphics.h>
#include <glarion/platform/sysutils.h>

#pragma GCC visibility push(default)

namespace glarion {

using platform::BITMAPINFO;
using platform::TBitmap;
using platform::TComponent;
using platform::TStrings;

// --- pixels, buffers, rows ---------------------------------------------------

struct TRGBPixel {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
    friend bool operator==(const TRGBPixel&, const TRGBPixel&) = default;
};
static_assert(sizeof(TRGBPixel) == 3, "TRGBPixel must be three packed bytes");

TRGBPixel RGBPixel(uint8_t Red, uint8_t Green, uint8_t Blue);

// An owned block of raw bytes: the work buffer, a scratch block, or a copy of
// a foreign bitmap. Allocation failures raise platform::EOutOfMemory.
class TPixelBlock {
public:
    TPixelBlock() = default;
    // A moved-from block is empty, its size 0.
    TPixelBlock(TPixelBlock&& Other) noexcept { Swap(Other); }
    TPixelBlock& operator=(TPixelBlock&& Other) noexcept {
        TPixelBlock(std::move(Other)).Swap(*this);
        return *this;
    }
    // Size bytes, every one 0 when Zeroed, otherwise left as allocated.
    static TPixelBlock Allocate(size_t Size, bool Zeroed);

    uint8_t* Data() const { return FData.get(); }
    size_t Size() const { return FSize; }
    explicit operator bool() const { return FData != nullptr; }
    void Reset() {
        FData.reset();
        FSize = 0;
    }
    void Swap(TPixelBlock& Other) noexcept {
        FData.swap(Other.FData);
        std::swap(FSize, Other.FSize);
    }

private:
    // Blocks come from the platform's pixel memory and go back to it with
    // the size they were asked for.
    struct TRelease {
        size_t Bytes;  // value-initialised to 0 with the pointer
        void operator()(uint8_t* P) const noexcept;
    };
    std::unique_ptr<uint8_t[], TRelease> FData;
    size_t FSize = 0;
};

// Row stride in bytes of the 24-bit buffer that Info describes.
inline ptrdiff_t StrideOf(const BITMAPINFO& Info) {
    return static_cast<ptrdiff_t>(platform::DibStride(Info.bmiHeader));
}

// A 24-bit buffer as one value: the header that describes the picture and
// the block that holds its rows, built whole and replaced whole. The block
// may be larger than the rows need; without a block the header is kept.
class TWorkBuffer {
public:
    TWorkBuffer() = default;
    TWorkBuffer(const BITMAPINFO& Info, TPixelBlock Block) : FInfo(Info), FBlock(std::move(Block)) {}
    // Size bytes for the picture Info describes, zeroed when Zeroed.
    static TWorkBuffer Allocate(const BITMAPINFO& Info, size_t Size, bool Zeroed) {
        return {Info, TPixelBlock::Allocate(Size, Zeroed)};
    }

    const BITMAPINFO& Info() const { return FInfo; }
    int32_t Width() const { return FInfo.bmiHeader.biWidth; }
    int32_t Height() const { return FInfo.bmiHeader.biHeight; }
    ptrdiff_t Stride() const { return StrideOf(FInfo); }
    uint8_t* Data() const { return FBlock.Data(); }
    uint8_t* Row(int32_t Row) const { return FBlock.Data() + Row * Stride(); }
    size_t Size() const { return FBlock.Size(); }
    explicit operator bool() const { return static_cast<bool>(FBlock); }

    // Gives up the block (the header stays) and returns it.
    TPixelBlock TakeBlock() {
        TPixelBlock block;
        block.Swap(FBlock);
        return block;
    }
    void Swap(TWorkBuffer& Other) noexcept {
        std::swap(FInfo, Other.FInfo);
        FBlock.Swap(Other.FBlock);
    }

private:
    BITMAPINFO FInfo{};
    TPixelBlock FBlock;
};

// The pixel whose three bytes (Blue, Green, Red) begin at P.
inline TRGBPixel LoadPixel(const uint8_t* P) { return {P[0], P[1], P[2]}; }
inline void StorePixel(uint8_t* P, TRGBPixel V) {
    P[0] = V.Blue;
    P[1] = V.Green;
    P[2] = V.Red;
}

// Row accessor over one row of a 24-bit buffer; it never owns the buffer.
class TScanline {
public:
    TScanline() = default;
    explicit TScanline(uint8_t* Row) : FRow(Row) {}

    TRGBPixel Pixels(int32_t Index) const { return LoadPixel(FRow + 3 * static_cast<ptrdiff_t>(Index)); }
    void SetPixels(int32_t Index, TRGBPixel P) { StorePixel(FRow + 3 * static_cast<ptrdiff_t>(Index), P); }
    uint8_t* Row() const { return FRow; }

    uint8_t* FRow = nullptr;
};


// Reads any bitmap into a newly allocated 24-bit buffer and fills Info's
// header (biWidth, biHeight from the bitmap). Raises EGlarionBitmapConvert
// "Unable to get bitmap." when no row can be read; Buffer is then empty.
void GetDIB24(const TBitmap* Bitmap, TPixelBlock& Buffer, int32_t& Size, BITMAPINFO& Info);
TScanline MakeScanline(uint8_t* Buffer, const BITMAPINFO& Info, int32_t Row);
void PutPixel24(uint8_t* Buffer, const BITMAPINFO& Info, int32_t Row, int32_t Col, TRGBPixel Pixel);

// --- threads ---------------------------------------------------------------------

// Threads the operations use on large pictures. Count >= 1 fixes it (1 keeps
// every operation on the calling thread); 0 or less restores the default:
// the GLARION_THREADS environment variable when it holds a positive number,
// otherwise every core. Counts above 1024 (the environment's too) count as
// 1024. Results are the same for any count. Threads calling operations at
// once share one pool of workers. Set it from the thread that calls the
// controls.
void SetThreadCount(int32_t Count);
int32_t ThreadCount();

// --- exceptions ----------------------------------------------------------------

class EGlarion : public platform::Exception {
    using Exception::Exception;
};
class EGlarionNoBitmap : public EGlarion {
    using EGlarion::EGlarion;
};
class EGlarionBitmapConvert : public EGlarion {
    using EGlarion::EGlarion;
};
class EGlarionBitmapSize : public EGlarion {
    using EGlarion::EGlarion;
};
// A kernel the engine cannot run (a size below 1, an anchor outside it).
class EGlarionKernel : public EGlarion {
    using EGlarion::EGlarion;
};
class EColorSpaceConvert : public EGlarion {
    using EGlarion::EGlarion;
};
// An argument the operation cannot work with: a crop rectangle outside the
// picture, a new size below 1, a filter it does not know.
class EGlarionRange : public EGlarion {
    using EGlarion::EGlarion;
};

// --- enumerations ----------------------------------------------------------------

// Neighbours on screen, in the order of a direction pad.
enum TDirection : uint8_t {
    dirTop,
    dirBottom,
    dirRight,
    dirLeft,
    dirTopRight,
    dirBottomRight,
    dirBottomLeft,
    dirTopLeft
};

enum TAlphaBlendOp : uint8_t { aoOver, aoIn, aoOut, aoAtop, aoXor, aoPlus };

enum TFlipMode : uint8_t { fmVertical, fmHorizontal, fmBoth };

// How Resize computes a new pixel from the old ones: the nearest one; linear
// interpolation of the two nearest in each direction; the mean of the area
// the new pixel covers, each old pixel weighted by its share of it; a
// Lanczos window of three lobes, widened by the reduction factor when the
// picture shrinks.
enum TResizeFilter : uint8_t { rfNearest, rfLinear, rfArea, rfLanczos3 };

// --- convolution kernel ------------------------------------------------------

// A grid of integer weights with a scale (Multiplier / Divisor), an offset
// (Bias) and an anchor (CenterX, CenterY). The weight at column Col, row Row
// is element Col + Row * Width; row 0 lies over the lowest buffer row of the
// window, which is the bottom row on screen.
class TGlarionKernel : public TComponent {
public:
    explicit TGlarionKernel(TComponent* AOwner);

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // A new size clears every weight to 0; the same size keeps them. The
    // anchor is never moved.
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);

    int32_t Values(int32_t Col, int32_t Row) const { return FValues[Index(Col, Row)]; }
    void SetValues(int32_t Col, int32_t Row, int32_t Value) { FValues[Index(Col, Row)] = Value; }

    int32_t Multiplier() const { return FMultiplier; }
    void SetMultiplier(int32_t Value) { FMultiplier = Value; }
    int32_t Divisor() const { return FDivisor; }
    void SetDivisor(int32_t Value) { FDivisor = Value; }
    int32_t Bias() const { return FBias; }
    void SetBias(int32_t Value) { FBias = Value; }

    // Values outside 0..Width-1 (0..Height-1) are ignored.
    int32_t CenterX() const { return FCenterX; }
    int32_t CenterY() const { return FCenterY; }
    void SetCenterX(int32_t Value) { SetCenter(0, Value); }
    void SetCenterY(int32_t Value) { SetCenter(1, Value); }

    const int32_t* Weights() const { return FValues.get(); }

private:
    size_t Index(int32_t Col, int32_t Row) const {
        assert(Col >= 0 && Col < FWidth && Row >= 0 && Row < FHeight && "kernel weight outside the kernel");
        return static_cast<size_t>(Col) + static_cast<size_t>(Row) * static_cast<size_t>(FWidth);
    }
    void SetCenter(int Which, int32_t Value);

    int32_t FHeight = 3;
    int32_t FWidth = 3;
    std::unique_ptr<int32_t[]> FValues;
    int32_t FMultiplier = 1;
    int32_t FDivisor = 1;
    int32_t FBias = 0;
    int32_t FCenterX = 0;
    int32_t FCenterY = 0;
};

// --- the control ---------------------------------------------------------------

// Progress of an operation over the rows of the work buffer (see
// TGlarion::SetOnProgress).
using TProgressEvent = std::function<void(int32_t RowsDone, int32_t Rows)>;

class TGlarion : public platform::TGraphicControl {
public:
    explicit TGlarion(TComponent* AOwner);
    ~TGlarion() override;

    // Four identification lines; writing is ignored.
    TStrings* About() const { return FAbout.get(); }
    void SetAbout(TStrings*) {}

    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Ignored in direct access. Nil gives a new empty bitmap and leaves the
    // work buffer alone; otherwise the picture is copied (Value stays the
    // caller's) and the work buffer re-read, also when Value is Bitmap().
    void SetBitmap(const TBitmap* Value);

    bool DirectAccess() const { return FDirectAccess; }
    void SetDirectAccess(bool Value);
    // Raises EGlarionNoBitmap "No bitmap loaded." on an empty bitmap.
    void EnterDirectAccess();
    // Writes the buffer into the bitmap and repaints; raises
    // EGlarionNoBitmap, or EGlarionBitmapConvert "Unable to set bitmap."
    // (out of direct access all the same, no repaint).
    void LeaveDirectAccess();
    // The bitmap's change notification: re-reads the work buffer. In direct
    // access the buffer is written back first (as far as it fits a bitmap
    // made smaller) and direct access entered again. A bitmap emptied in
    // direct access raises EGlarionNoBitmap, as leaving without a picture
    // does: the control stays in direct access and keeps the buffer, which
    // the bitmap takes back once it has a size again. Outside direct access
    // an empty bitmap releases the buffer.
    void BitmapChanged(platform::TObject* Sender);

    TRGBPixel Pixels(int32_t Row, int32_t Col) const {
        assert(Col >= 0 && Col < FWork.Width() && "column outside the picture");
        return ScanLine(Row).Pixels(Col);
    }
    void SetPixels(int32_t Row, int32_t Col, TRGBPixel P) {
        assert(Col >= 0 && Col < FWork.Width() && "column outside the picture");
        ScanLine(Row).SetPixels(Col, P);
    }
    TScanline ScanLine(int32_t Row) const {
        assert(FWork && Row >= 0 && Row < FWork.Height() && "row outside the picture");
        return TScanline(FWork.Row(Row));
    }

    // Called during every operation of this control, on the thread that
    // called it: with (0, Rows) before each pass over the rows, with the rows
    // done as row bands finish, and with (Rows, Rows) after the pass. An
    // operation of several passes reports each pass afresh. The event may
    // raise to stop the operation: no further band starts, the exception is
    // passed on once the bands already running have ended, and the picture is
    // left part processed, as after any failure. Unset (the default), it
    // costs nothing; set or not, it never changes a result.
    const TProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TProgressEvent Value) { FOnProgress = std::move(Value); }

    // The work buffer and its description, read only.
    const uint8_t* Buffer() const { return FWork.Data(); }
    int32_t BufferSize() const { return static_cast<int32_t>(FWork.Size()); }
    const BITMAPINFO& BitmapInfo() const { return FWork.Info(); }

    // Point operations: each channel by itself, limited to 0..255.
    void Add(int16_t Value);
    void Subtract(int16_t Value, bool Reverse);  // Reverse: Value - c
    void Multiply(float Factor);                  // halves to even; NaN gives 0
    void Square();                                // c * c, 255 from 16 up
    void Invert();
    void LogicalAnd(uint8_t Mask);
    void LogicalOr(uint8_t Mask);
    void LogicalXor(uint8_t Mask);
    void ShiftLeft(uint8_t Count);   // Count mod 32; bits leaving the byte drop
    void ShiftRight(uint8_t Count);  // Count mod 32

    // Porter-Duff compositing of this picture (A) with Bitmap (B), each with
    // one alpha, limited to 0..1 (NaN counts as 0). Op above aoPlus does
    // nothing. OVER, ATOP, XOR and PLUS raise EGlarionBitmapSize "Bitmap
    // sizes are not the same." before any pixel changes; IN and OUT never
    // read Bitmap.
    void AlphaBlend(const TBitmap* Bitmap, TAlphaBlendOp Op, float Alpha, float BitmapAlpha, bool Premultiplied);

    // Correlation with an integer kernel; pixels whose window leaves the
    // picture become black. Sums are exact (64 bits or more) and scaled by
    // the MulDiv rule. A kernel with a size below 1 or its anchor outside
    // it raises EGlarionKernel "Kernel size or anchor out of range." before
    // anything changes.
    void ApplyKernel(const TGlarionKernel* Kernel);

    void Blur();
    void Smooth(bool Vertical);
    void Sobel(bool Vertical);
    void Isotropic(bool Vertical);
    // A Direction outside the eight values changes nothing.
    void Compass(TDirection Direction);
    void Emboss(TDirection Direction);
    // Passes of the mean along Direction's line; the passes stop at the
    // first one that changes nothing, since every further one would give the
    // same buffer again.
    void MotionBlur(TDirection Direction, int32_t Passes);

    // Mirrors the picture in place; a Mode other than fmVertical and
    // fmHorizontal is taken as fmBoth (a half turn).
    void Flip(TFlipMode Mode);
    // Enlarges the bitmap and the buffer Order times in each direction: the
    // old pixels become samples at multiples of Order, the gaps are filled by
    // Order - 1 passes of a 3 x 3 interpolation kernel (exact bilinear for 2,
    // brighter for larger orders), each pass blackening the one-pixel frame;
    // they stop at the first one that changes nothing. Order <= 1 does nothing. A size, or a buffer of BufferSize * Order *
    // Order bytes, that would not fit 32 bits, or a picture whose 24-bit
    // buffer would exceed 2^31 - 1 bytes, raises platform::EOutOfMemory
    // before anything changes.
    void ZoomIn(int32_t Order);
    // Reduces the picture 2^(Order - 1) times in each direction with the
    // stretching copy and assigns it as the new bitmap; the new last column
    // and row stay white. Direct access is left for the call and entered
    // again (raising EGlarionNoBitmap when the result is empty). Order < 1
    // does nothing at all; Order > 32 acts as 32, which leaves every picture
    // empty. Without a picture nothing happens and nothing is raised.
    void ZoomOut(int32_t Order);

    // Everyday geometry beside the operations above. Each builds its result
    // in a new buffer and installs it: the bitmap takes the new size at once,
    // its pixels follow when direct access is left, as after any operation.
    // Arguments are checked before anything changes; a result whose 24-bit
    // buffer would exceed 2^31 - 1 bytes raises platform::EOutOfMemory.
    //
    // Keeps the rectangle of Width x Height pixels whose top-left corner is
    // column X, row Y counted from the TOP of the picture, as a user reads
    // it (not a buffer row). A rectangle not wholly inside the picture, or
    // of a size below 1, raises EGlarionRange "Crop rectangle outside the
    // picture." and changes nothing.
    void Crop(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    // Turns the picture Quarters quarter turns clockwise (negative:
    // counter-clockwise), taken modulo 4; exact. 0 changes no pixel.
    void Rotate(int32_t Quarters);
    // Resamples the picture to Width x Height with Filter, each direction in
    // turn (across the rows first, the result rounded to bytes, then up the
    // columns), in fixed-point arithmetic. A size below 1 raises
    // EGlarionRange "Resize size out of range.", a Filter outside
    // TResizeFilter "Resize filter out of range.", before anything changes.
    void Resize(int32_t Width, int32_t Height, TResizeFilter Filter);
    // Replaces every pixel by its luma (ITU-R BT.601 weights 0.299 red,
    // 0.587 green, 0.114 blue, in 16-bit fixed point, rounded) in all three
    // channels.
    void Grey();

    // Passes of the 3 x 3 step with MinPixel (Erode) or MaxPixel (Dilate);
    // 0 or fewer passes change no pixel. Windows are clipped to the picture,
    // so pictures one pixel wide or high work too. The passes stop at the
    // first one that changes nothing, with the result of all of them.
    void Erode(int32_t Passes);
    void Dilate(int32_t Passes);
    void Opening(int32_t Passes);  // Erode, then Dilate, in one bracket
    void Closing(int32_t Passes);  // Dilate, then Erode, in one bracket

    // 3 x 3 majority median of every interior pixel; the frame becomes black.
    void Median();
    // Cuts the picture, its last column and row left out, into the blocks
    // the stretching copy's reduction 2^BlockShift times (last column and
    // row left out there too) combines into one pixel each, and gives every
    // pixel of a block that pixel, the AND of the block's pixels; the last
    // column and row keep their pixels. Direct access is left
    // for the call and entered again. A BlockShift below 0 or of 32 and
    // more, or a reduced picture under 2 pixels wide or high, copies nothing:
    // the picture keeps its pixels (pending edits are still written into the
    // bitmap, which is assigned as usual). Without a picture nothing is
    // raised and the control stays without one.
    void Mosaic(int32_t BlockShift);

protected:
    void Paint() override;

private:
    friend class TDirectAccessScope;
    // Leaves direct access on a failure path: writes the buffer back if it
    // can, never throws.
    void LeaveDirectAccessQuietly() noexcept;
    // Makes Work the work buffer; Work receives the old one.
    void InstallBuffer(TWorkBuffer& Work);
    // Resizes the bitmap to Width x Height, height first, then installs
    // Work, a buffer for the new size. Each resize fires the change
    // notification, whose re-read Work replaces; should a resize fail, the
    // old size, buffer and direct-access state come back before the
    // exception propagates.
    void ResizeInstalling(int32_t Width, int32_t Height, TWorkBuffer& Work);
    // Installs Work, an operation's result of another size, in the
    // operation's bracket (direct access entered unless the caller is in it,
    // and left again, writing the pixels, if entered here). The bitmap takes
    // the size without the change notification, whose re-read Work would
    // replace; raises before anything changes when it cannot take the size.
    void InstallReshaped(TWorkBuffer& Work);
    // ZoomIn(2) outside direct access: Zoomed (allocated for the enlarged
    // picture) and the bitmap's new pixels written in one pass, then
    // installed.
    void ZoomTwiceInstalling(TWorkBuffer& Zoomed);
    // ZoomOut's reduction when the control hears its bitmap's notifications
    // itself and the result is a new size of at least 2 x 2: each band of
    // Target's rows goes into the new buffer as it is written, and Target's
    // pixels and the buffer are installed as assigning Target would, with
    // one repaint. False, with nothing changed, for the other cases.
    bool ZoomOutInstalling(platform::TBitmap& Target);
    // The operation drivers reach the work buffer through this.
    friend struct TControlAccess;
    struct TBitmapHandler;
    void BindBitmap();
    // BitmapChanged, reading the picture into Block when it has the size
    // the picture needs (SetBitmap allocates it before the bitmap changes).
    void Reread(TPixelBlock* Block);
    // The header the re-read gives the buffer of a picture of Bitmap's size.
    BITMAPINFO BufferHeader(const TBitmap& Bitmap) const;
    // True while the bitmap's notification goes to the control's own handler.
    bool HearsOwnBitmap() const;

    std::unique_ptr<platform::TStringList> FAbout;
    TWorkBuffer FWork;
    std::unique_ptr<TBitmap> FBitmap;
    bool FDirectAccess = false;
    TProgressEvent FOnProgress;
};

// Majority comparison of whole pixels: Candidate when Current is strictly
// greater (MinPixel) or strictly less (MaxPixel) in at least two of the three
// channels, otherwise Current.
TRGBPixel MinPixel(TRGBPixel Current, TRGBPixel Candidate);
TRGBPixel MaxPixel(TRGBPixel Current, TRGBPixel Candidate);

// --- colour spaces -------------------------------------------------------------

struct THSV {
    double H;  // degrees
    double S;
    double V;
};
struct THSL {
    double H;  // degrees
    double S;
    double L;
};
// Ink amounts 0..255; as one 32-bit value C is the low byte, K the high one.
struct TCMYK {
    uint8_t C;
    uint8_t M;
    uint8_t Y;
    uint8_t K;
    friend bool operator==(const TCMYK&, const TCMYK&) = default;
};
static_assert(sizeof(TCMYK) == 4, "TCMYK must be four packed bytes");

THSV RGBToHSV(TRGBPixel RGB);
TRGBPixel HSVToRGB(THSV HSV);
THSL RGBToHSL(TRGBPixel RGB);
TRGBPixel HSLToRGB(THSL HSL);
uint8_t HSLChannel(double M1, double M2, double Hue);
TCMYK RGBToCMYK(TRGBPixel RGB);

// --- planes beside the picture ---------------------------------------------------

// Resamples a plane of one byte a pixel (an alpha channel kept beside the
// picture, for instance), Width x Height with rows Width bytes apart and row 0
// at the top, to NewWidth x NewHeight exactly as TGlarion::Resize resamples a
// picture's channels. Sizes below 1 or a Filter outside TResizeFilter raise
// EGlarionRange as Resize does.
std::vector<uint8_t> ResizePlane(const uint8_t* Plane, int32_t Width, int32_t Height, int32_t NewWidth,
                                 int32_t NewHeight, TResizeFilter Filter);
TRGBPixel CMYKToRGB(TCMYK CMYK);

}  // namespace glarion

#pragma GCC visibility pop
