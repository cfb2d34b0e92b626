// TGlarion: an image-processing control that owns a bitmap and keeps beside
// it a 24-bit work buffer, which every operation reads and rewrites.
//
// Conventions, stated once for the whole component:
// - The work buffer is a bottom-up DIB: row 0 is the bottom row of the
//   picture, column 0 the leftmost; each row is (Width * 3) bytes rounded up
//   to a multiple of 4 (the stride); a pixel is three bytes Blue, Green, Red.
//   Every Row argument counts rows in this order.
// - Outside direct access the buffer mirrors the bitmap: every change of the
//   bitmap re-reads it. Buffer and bitmap hold one shared block of pixels
//   where they can (the bitmap keeps the buffer's layout); whichever of them
//   is written makes the bytes its own first, so neither sees the other's
//   writes before a re-read or a write-back. An operation enters direct access unless the caller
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

// One pixel of a 24-bit buffer: three packed bytes in buffer order, passed
// by value.
struct TRGBPixel {
    uint8_t Blue;   // the first byte
    uint8_t Green;  // the second byte
    uint8_t Red;    // the third byte
    // Equal when all three channels are.
    friend bool operator==(const TRGBPixel&, const TRGBPixel&) = default;
};
static_assert(sizeof(TRGBPixel) == 3, "TRGBPixel must be three packed bytes");

// The pixel of these channels; the arguments come Red first, the bytes
// Blue first.
TRGBPixel RGBPixel(uint8_t Red, uint8_t Green, uint8_t Blue);

// A block of raw bytes: the work buffer, a scratch block, or a copy of a
// foreign bitmap. It is the platform's shared block (platform::TPixelBlock),
// so the work buffer and the bitmap can hold the same bytes: a copy shares
// them, and whoever writes makes them its own first (Unshare). Allocation
// failures raise platform::EOutOfMemory.
class TPixelBlock : public platform::TPixelBlock {
public:
    TPixelBlock() = default;  // an empty block
    // Shares the bytes of a platform block (a bitmap's pixels, say).
    TPixelBlock(platform::TPixelBlock Block) noexcept : platform::TPixelBlock(std::move(Block)) {}
    // Size bytes of a block of its own, every one 0 when Zeroed, otherwise
    // left as allocated.
    static TPixelBlock Allocate(size_t Size, bool Zeroed);
    // Makes the bytes this block's own, copying them while they are shared;
    // platform::EOutOfMemory, with the block unchanged, when the copy cannot
    // be had.
    void Unshare();
};

// Row stride in bytes of the 24-bit buffer that Info describes.
inline ptrdiff_t StrideOf(const BITMAPINFO& Info) {
    return static_cast<ptrdiff_t>(platform::DibStride(Info.bmiHeader));
}

// A 24-bit buffer as one value: the header that describes the picture and
// the block that holds its rows, built whole and replaced whole. The block
// may be larger than the rows need, and may be shared (with the bitmap);
// without a block the header is kept.
class TWorkBuffer {
public:
    TWorkBuffer() = default;
    // Info's picture in Block, which the buffer takes over.
    TWorkBuffer(const BITMAPINFO& Info, TPixelBlock Block) : FInfo(Info), FBlock(std::move(Block)) {}
    // Size bytes for the picture Info describes, zeroed when Zeroed.
    static TWorkBuffer Allocate(const BITMAPINFO& Info, size_t Size, bool Zeroed) {
        return {Info, TPixelBlock::Allocate(Size, Zeroed)};
    }

    // The header, and the picture's width and height from it.
    const BITMAPINFO& Info() const { return FInfo; }
    int32_t Width() const { return FInfo.bmiHeader.biWidth; }
    int32_t Height() const { return FInfo.bmiHeader.biHeight; }
    // Bytes from one row to the next.
    ptrdiff_t Stride() const { return StrideOf(FInfo); }
    // The first byte of row 0; null without a block.
    uint8_t* Data() const { return FBlock.Data(); }
    // The first byte of Row (buffer order); unchecked.
    uint8_t* Row(int32_t Row) const { return FBlock.Data() + Row * Stride(); }
    // The block's bytes, which may exceed the rows'; 0 without a block.
    size_t Size() const { return FBlock.Size(); }
    // True when the buffer has a block.
    explicit operator bool() const { return static_cast<bool>(FBlock); }
    // The block, for sharing.
    const TPixelBlock& Block() const { return FBlock; }
    // Makes the block the buffer's own before its bytes are written in place
    // (see TPixelBlock::Unshare).
    void Unshare() { FBlock.Unshare(); }

    // Gives up the block (the header stays) and returns it.
    TPixelBlock TakeBlock() {
        TPixelBlock block;
        block.Swap(FBlock);
        return block;
    }
    // Exchanges headers and blocks; never throws.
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
// Writes V's three bytes (Blue, Green, Red) from P on.
inline void StorePixel(uint8_t* P, TRGBPixel V) {
    P[0] = V.Blue;
    P[1] = V.Green;
    P[2] = V.Red;
}

// Row accessor over one row of a 24-bit buffer; it never owns the buffer.
class TScanline {
public:
    TScanline() = default;
    // The row whose first byte is Row.
    explicit TScanline(uint8_t* Row) : FRow(Row) {}

    // The pixel in column Index; SetPixels stores one there. Unchecked.
    TRGBPixel Pixels(int32_t Index) const { return LoadPixel(FRow + 3 * static_cast<ptrdiff_t>(Index)); }
    void SetPixels(int32_t Index, TRGBPixel P) { StorePixel(FRow + 3 * static_cast<ptrdiff_t>(Index), P); }
    uint8_t* Row() const { return FRow; }  // the row's first byte

    uint8_t* FRow = nullptr;  // the row's first byte; null for a default accessor
};


// Reads any bitmap into a newly allocated 24-bit buffer and fills Info's
// header (biWidth, biHeight from the bitmap). Raises EGlarionBitmapConvert
// "Unable to get bitmap." when no row can be read; Buffer is then empty.
void GetDIB24(const TBitmap* Bitmap, TPixelBlock& Buffer, int32_t& Size, BITMAPINFO& Info);
// The accessor of Row of a buffer the control does not own, the stride
// taken from Info; unchecked.
TScanline MakeScanline(uint8_t* Buffer, const BITMAPINFO& Info, int32_t Row);
// Stores Pixel at Row, Col of such a buffer; unchecked.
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
// The thread count now in force, 1 to 1024, after the default and the
// environment are applied.
int32_t ThreadCount();

// --- exceptions ----------------------------------------------------------------

// The base of every failure of the component; Message() holds its fixed
// text.
class EGlarion : public platform::Exception {
    using Exception::Exception;
};
// "No bitmap loaded.": direct access, or an operation, on an empty bitmap.
class EGlarionNoBitmap : public EGlarion {
    using EGlarion::EGlarion;
};
// "Unable to get bitmap." or "Unable to set bitmap.": the bitmap's pixels
// could not be read into a 24-bit buffer or written back.
class EGlarionBitmapConvert : public EGlarion {
    using EGlarion::EGlarion;
};
// "Bitmap sizes are not the same.": a two-picture operation on pictures of
// different sizes.
class EGlarionBitmapSize : public EGlarion {
    using EGlarion::EGlarion;
};
// A kernel the engine cannot run (a size below 1, an anchor outside it).
class EGlarionKernel : public EGlarion {
    using EGlarion::EGlarion;
};
// "HSV values out of range." or "HSL values out of range.": HSVToRGB or
// HSLToRGB given a component outside its range, or NaN.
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
    dirTop,          // above: the next buffer row
    dirBottom,       // below: the previous buffer row
    dirRight,        // to the right
    dirLeft,         // to the left
    dirTopRight,     // above right
    dirBottomRight,  // below right
    dirBottomLeft,   // below left
    dirTopLeft       // above left
};

// The Porter-Duff operators of AlphaBlend, the control's picture being A:
// A over B, A in B, A out of B, A atop B, A xor B, A plus B.
enum TAlphaBlendOp : uint8_t { aoOver, aoIn, aoOut, aoAtop, aoXor, aoPlus };

// The mirror of Flip: the rows reversed (upside down), the columns reversed
// (left to right), or both (a half turn).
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
    // A 3 x 3 kernel of zero weights, scale 1 / 1, bias 0, anchor (0, 0).
    explicit TGlarionKernel(TComponent* AOwner);

    // The size in weights; sets with SetWidth and SetHeight.
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // A new size clears every weight to 0; the same size keeps them. The
    // anchor is never moved.
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);

    // The weight at Col, Row; SetValues stores one. Unchecked: builds
    // without NDEBUG assert that Col and Row lie inside the kernel.
    int32_t Values(int32_t Col, int32_t Row) const { return FValues[Index(Col, Row)]; }
    void SetValues(int32_t Col, int32_t Row, int32_t Value) { FValues[Index(Col, Row)] = Value; }

    // The scale and offset: each window's sum S becomes S * Multiplier /
    // Divisor, rounded halves away from zero (-1 when Divisor is 0 or the
    // quotient leaves 32 bits), plus Bias, limited to 0..255. Each sets with
    // its SetX; no value is refused.
    int32_t Multiplier() const { return FMultiplier; }
    void SetMultiplier(int32_t Value) { FMultiplier = Value; }
    int32_t Divisor() const { return FDivisor; }
    void SetDivisor(int32_t Value) { FDivisor = Value; }
    int32_t Bias() const { return FBias; }
    void SetBias(int32_t Value) { FBias = Value; }

    // The anchor: the column and row of the weight that lies over the pixel
    // being computed; each sets with SetCenterX, SetCenterY. Values outside
    // 0..Width-1 (0..Height-1) are ignored.
    int32_t CenterX() const { return FCenterX; }
    int32_t CenterY() const { return FCenterY; }
    void SetCenterX(int32_t Value) { SetCenter(0, Value); }
    void SetCenterY(int32_t Value) { SetCenter(1, Value); }

    // The Width x Height weights in storage order (Col + Row * Width).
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

// The image-processing control: a bitmap it shows and owns, the work buffer
// beside it, and the operations on that buffer (see the conventions at the
// top of this header).
class TGlarion : public platform::TGraphicControl {
public:
    // An empty control of 65 x 65 pixels, its About lines filled.
    explicit TGlarion(TComponent* AOwner);
    // Leaves direct access, writing the buffer back; a failure of that is
    // swallowed.
    ~TGlarion() override;

    // Four identification lines; writing is ignored.
    TStrings* About() const { return FAbout.get(); }
    void SetAbout(TStrings*) {}

    // The picture the control shows, owned by the control; sets with
    // SetBitmap.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Ignored in direct access. Nil gives a new empty bitmap and leaves the
    // work buffer alone; otherwise the picture is copied (Value stays the
    // caller's) and the work buffer re-read, also when Value is Bitmap().
    void SetBitmap(const TBitmap* Value);

    // True while the work buffer, not the bitmap, holds the picture.
    // SetDirectAccess(true) is EnterDirectAccess, (false) LeaveDirectAccess;
    // setting the current value does nothing.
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

    // The work buffer's pixel at Row (buffer order), Col; SetPixels stores
    // one. Outside direct access a stored pixel reaches the bitmap only at
    // the next LeaveDirectAccess and is lost at the bitmap's next change.
    TRGBPixel Pixels(int32_t Row, int32_t Col) const {
        assert(Col >= 0 && Col < FWork.Width() && "column outside the picture");
        assert(FWork && Row >= 0 && Row < FWork.Height() && "row outside the picture");
        return LoadPixel(FWork.Row(Row) + 3 * static_cast<ptrdiff_t>(Col));
    }
    void SetPixels(int32_t Row, int32_t Col, TRGBPixel P) {
        assert(Col >= 0 && Col < FWork.Width() && "column outside the picture");
        ScanLine(Row).SetPixels(Col, P);
    }
    // The accessor of work-buffer row Row, for reading and writing; valid
    // until the buffer is replaced (by an operation or a change of the
    // bitmap) or direct access is left, after which the bitmap may share
    // the row. The buffer is made the control's own first, so writing never
    // reaches a bitmap that shares it (platform::EOutOfMemory when that copy
    // cannot be had).
    TScanline ScanLine(int32_t Row) const {
        assert(FWork && Row >= 0 && Row < FWork.Height() && "row outside the picture");
        FWork.Unshare();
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

    // 3 x 3 kernel filters, run as ApplyKernel runs any kernel: the
    // one-pixel frame becomes black. Blur gives the mean of the nine pixels,
    // rounded. Smooth (Prewitt), Sobel and Isotropic are gradients whose
    // three pixels of a side weigh 1, 1, 1; 1, 2, 1; and 1, 1.414, 1: the
    // row above minus the row below when Vertical (finding horizontal
    // edges), otherwise the right column minus the left; negative results
    // become 0.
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
    // Copies the bitmap 1:1 onto the control, its last column and row left
    // out; at design time an empty control gets a dashed frame.
    void Paint() override;

private:
    friend class TDirectAccessScope;
    // Leaves direct access on a failure path: writes the buffer back if it
    // can, never throws.
    void LeaveDirectAccessQuietly() noexcept;
    // Gives the bitmap the buffer's picture: the bitmap shares the buffer's
    // block when the sizes agree, otherwise takes the rows that fit. Returns
    // the rows written.
    int32_t WriteBack();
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
    // and left again if entered here). The bitmap shares Work's block at
    // once, without the change notification, whose re-read Work would
    // replace.
    void InstallReshaped(TWorkBuffer& Work);
    // ZoomIn(2) outside direct access: Zoomed (allocated for the enlarged
    // picture) written in one pass and installed, the bitmap sharing its
    // block.
    void ZoomTwiceInstalling(TWorkBuffer& Zoomed);
    // ZoomOut's reduction when the control hears its bitmap's notifications
    // itself and the result is a new size of at least 2 x 2: the reduction
    // writes Target's rows, and Target's block becomes both the bitmap's
    // pixels and the buffer, as assigning Target would leave them, with one
    // repaint. False, with nothing changed, for the other cases.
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
    // Mutable: handing out a writing row (ScanLine) makes the block the
    // control's own first.
    mutable TWorkBuffer FWork;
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

// A colour in the hexcone model.
struct THSV {
    double H;  // hue in degrees, 0 to 360
    double S;  // saturation, 0 to 1
    double V;  // value, 0 to 1
};
// A colour in the double-hexcone model.
struct THSL {
    double H;  // hue in degrees, 0 to 360
    double S;  // saturation, 0 to 1
    double L;  // lightness, 0 to 1: (largest + smallest channel) / 512
};
// Ink amounts 0..255; as one 32-bit value C is the low byte, K the high one.
struct TCMYK {
    uint8_t C;  // cyan beyond K
    uint8_t M;  // magenta beyond K
    uint8_t Y;  // yellow beyond K
    uint8_t K;  // black, shared by the three
    // Equal when all four amounts are.
    friend bool operator==(const TCMYK&, const TCMYK&) = default;
};
static_assert(sizeof(TCMYK) == 4, "TCMYK must be four packed bytes");

// The conversions keep no state, raise only where said and may be called
// from any thread. A component between 0 and 1 becomes a byte as
// trunc(x * 255), so a colour taken to HSV or HSL and back can come out one
// lower per channel.
//
// RGB to HSV: H in [0, 360), 0 for a grey; S and V in 0..1.
THSV RGBToHSV(TRGBPixel RGB);
// HSV to RGB, an H of 360 taken as 0. Raises EColorSpaceConvert "HSV values
// out of range." unless 0 <= H <= 360 and S and V lie in 0..1 (NaN fails).
TRGBPixel HSVToRGB(THSV HSV);
// RGB to HSL: H in [0, 360), 0 for a grey; S in 0..1; L on the 512 scale,
// so white has L 0.99609375.
THSL RGBToHSL(TRGBPixel RGB);
// HSL to RGB; white's HSL gives 254 in each channel. Raises
// EColorSpaceConvert "HSL values out of range." unless 0 <= H <= 360 and S
// and L lie in 0..1 (NaN fails).
TRGBPixel HSLToRGB(THSL HSL);
// One channel of HSLToRGB from its M1 and M2 and the channel's hue in
// degrees (one turn below 0 or above 360 is folded back): trunc(x * 255),
// limited to 0..255, NaN giving 0.
uint8_t HSLChannel(double M1, double M2, double Hue);
// K the least of 255 - Red, 255 - Green, 255 - Blue; C, M and Y what each
// ink needs beyond K, so one of them is 0.
TCMYK RGBToCMYK(TRGBPixel RGB);

// --- planes beside the picture ---------------------------------------------------

// Resamples a plane of one byte a pixel (an alpha channel kept beside the
// picture, for instance), Width x Height with rows Width bytes apart and row 0
// at the top, to NewWidth x NewHeight exactly as TGlarion::Resize resamples a
// picture's channels. Sizes below 1 or a Filter outside TResizeFilter raise
// EGlarionRange as Resize does.
std::vector<uint8_t> ResizePlane(const uint8_t* Plane, int32_t Width, int32_t Height, int32_t NewWidth,
                                 int32_t NewHeight, TResizeFilter Filter);
// Each channel 255 - (its ink + K), 0 where that sum reaches 255.
TRGBPixel CMYKToRGB(TCMYK CMYK);

}  // namespace glarion

#pragma GCC visibility pop
