// Software graphics of the platform layer: pixel surfaces, pens, brushes, a
// canvas that draws into a surface, and bitmaps with a change notification.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/pixelmemory.h>
#include <glarion/platform/types.h>

#pragma GCC visibility push(default)

namespace platform {

// Pixels of a picture, top row first, one 0xAARRGGBB word per pixel. Alpha is
// 0xFF wherever something was drawn; a control's surface starts transparent.
struct TSurface {
    int32_t Width = 0;  // columns
    int32_t Height = 0;  // rows
    TPixelWords Pixels;  // Width * Height words, row by row from the top

    // Whether (X, Y) is a pixel of the surface.
    bool Contains(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
    // The pixel at column X of row Y (from the top), unchecked: callers keep
    // within the surface (Contains).
    uint32_t& At(int32_t X, int32_t Y) { return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)]; }
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)]; }
    // Resizes, keeping the pixels that stay inside and filling new ones with Fill.
    void Resize(int32_t NewWidth, int32_t NewHeight, uint32_t Fill);
};

// The opaque surface pixel (alpha 0xFF) of colour C.
constexpr uint32_t ArgbFromColor(TColor C) {
    return 0xFF000000u | (uint32_t{GetRValue(C)} << 16) | (uint32_t{GetGValue(C)} << 8) | GetBValue(C);
}
// The colour of surface pixel P, its alpha dropped.
constexpr TColor ColorFromArgb(uint32_t P) {
    return RGB(static_cast<uint8_t>(P >> 16), static_cast<uint8_t>(P >> 8), static_cast<uint8_t>(P));
}

// How a pen draws, in pixels on and off along the line: psSolid every pixel,
// psDash 18 and 6, psDot 3 and 3, psDashDot 9, 6, 3, 6, psDashDotDot 9, 3, 3,
// 3, 3, 3; psClear draws nothing. The pattern starts afresh with each LineTo
// and runs on around the outline of a Rectangle or Polygon.
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// How a brush fills: bsSolid with its colour; bsClear leaves the inside as it is.
enum TBrushStyle : uint8_t { bsSolid, bsClear };

// Settings objects fire OnChange after every real change of a setting.
//
// The pen draws lines and outlines; a pen wider than one pixel paints a square
// of its width around each point of the line.
class TPen : public TPersistent {
public:
    // The colour of what the pen draws, clBlack at first.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // The width in pixels, 1 at first; values below 1 become 1.
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);
    // The dash pattern, psSolid at first.
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    // Takes colour, width and style of another pen, with one OnChange if any of
    // them differs; anything else is ignored.
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;  // called with the pen after a setting has changed

private:
    void Changed();
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
};

// The brush fills the inside of rectangles and polygons, and FillRect.
class TBrush : public TPersistent {
public:
    // The fill colour, clWhite at first.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Whether the brush fills, bsSolid at first.
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // Takes colour and style of another brush, with one OnChange if either
    // differs; anything else is ignored.
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;  // called with the brush after a setting has changed

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

// How a polygon region (CreatePolygonRgn) tells inside from outside: ALTERNATE
// by the even-odd rule, WINDING by a winding number other than 0.
enum TPolyFillMode : uint8_t { ALTERNATE = 1, WINDING = 2 };

class TBitmap;

// Draws into a surface or into a bitmap's 24-bit rows. Every drawing call
// clips to its target and, when the canvas belongs to a bitmap, fires the
// bitmap's change notification once; a drawing call on a bitmap makes the
// bitmap's pixels its own first (TPixelBlock::Unshare), so that a bitmap
// sharing them keeps its picture. What is drawn into a bitmap is opaque.
class TCanvas : public TPersistent {
public:
    // A canvas that draws into Target (not owned), or into nothing when it is
    // nullptr (the drawing calls still fire OnChange).
    explicit TCanvas(TSurface* Target = nullptr);
    // A canvas that draws into the pixels of Target (not owned): the canvas
    // a bitmap has.
    explicit TCanvas(TBitmap* Target);

    TPen& Pen() { return FPen; }  // the pen of lines and outlines, read at each drawing call
    TBrush& Brush() { return FBrush; }  // the brush of fills, read at each drawing call
    // The surface drawn into (not owned), or nullptr (also for a bitmap's
    // canvas).
    TSurface* Surface() const { return FTarget; }
    // Draws into Target from now on instead of a surface or bitmap before.
    void SetSurface(TSurface* Target) {
        FTarget = Target;
        FBitmap = nullptr;
    }
    // The bitmap drawn into (not owned), or nullptr.
    TBitmap* Bitmap() const { return FBitmap; }

    TColor Pixels(int32_t X, int32_t Y) const;  // clWhite outside the target
    // Sets the pixel at (X, Y) to C, opaque; nothing outside the target.
    void SetPixels(int32_t X, int32_t Y, TColor C);

    // The pen position, (0, 0) at first; MoveTo sets it without drawing.
    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int32_t X, int32_t Y);
    // Draws from the pen position to (X, Y), the end point itself excluded,
    // and moves the pen position there.
    void LineTo(int32_t X, int32_t Y);

    // Outline drawn with the pen on the edge pixels Left..Right-1 and
    // Top..Bottom-1, inside filled with the brush (unless bsClear). Swapped
    // edges are put in order first.
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect& R);  // R filled with the brush (nothing when bsClear), no outline
    // Closed polygon: inside (even-odd rule, pixel centres) filled with the
    // brush from three points up, edges drawn with the pen; a single point
    // draws one dot of the pen, no point draws nothing.
    void Polygon(const std::vector<TPoint>& Points);

    // Copies Source of Canvas onto Dest of this canvas, surfaces and bitmaps
    // in any combination. Equal sizes copy 1:1. Otherwise each axis maps
    // destination pixel d of n onto the source span [floor(d*s/n),
    // floor((d+1)*s/n)), widened to one pixel when empty: where the copy
    // reduces, the colours of the span are combined by bitwise AND; where it
    // enlarges, a source pixel is repeated. Every pixel written is opaque.
    // Rectangles of zero or negative extent copy nothing; reads and writes
    // are clipped to both targets.
    void CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source);

    TNotifyEvent OnChange;  // called with the canvas after every drawing call, whatever it drew

private:
    // Where the drawing calls write: the surface's words, or the bitmap's
    // rows (made its own) and its alpha plane, if it has one.
    struct TPlotTarget {
        uint32_t* Words = nullptr;  // a surface's words, or null
        uint8_t* Rows = nullptr;    // a bitmap's top row, or null
        uint8_t* Alpha = nullptr;   // a bitmap's alpha plane, or null
        int32_t Width = 0, Height = 0;
        ptrdiff_t Step = 0;  // bytes from a bitmap row to the one below it (negative: bottom-up rows)
        // Whether (X, Y) is a pixel of the target.
        bool Contains(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
        // Whether there is anything to draw into.
        explicit operator bool() const { return Words || Rows; }
    };
    void Changed();
    TPlotTarget Target();
    void Plot(const TPlotTarget& T, int32_t X, int32_t Y, uint32_t Argb);
    void PenLine(const TPlotTarget& T, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t& DashPhase);
    void FillSpan(const TPlotTarget& T, int32_t Y, int32_t X0, int32_t X1, uint32_t Argb);

    TSurface* FTarget = nullptr;
    TBitmap* FBitmap = nullptr;
    TPen FPen;
    TBrush FBrush;
    TPoint FPenPos;
};

// The pixel format a bitmap came with: pf8bit (with a palette), pf24bit or
// pf32bit.
enum TPixelFormat : uint8_t { pf8bit, pf24bit, pf32bit };

// A picture with a change notification. Pixels are kept in full colour
// whatever the pixel format, so writing 24-bit colours into an 8-bit bitmap
// loses nothing; the format and palette describe where the picture came from.
// OnChange fires after every change of size or content (assignment, resize,
// drawing on the canvas, a new image), never on reading.
//
// The colours are held as the rows of a bottom-up 24-bit DIB (Blue, Green,
// Red a pixel, the bottom row first, each row padded with zeros to a
// multiple of 4 bytes) in a TPixelBlock that copies of the bitmap and the
// component's work buffer share; the alpha of each pixel is 0xFF unless an
// alpha plane (one byte a pixel, the top row first, Width bytes a row) says
// otherwise. Whatever writes makes the block its own first, so another
// holder of the block keeps its picture.
class TBitmap : public TPersistent {
public:
    TBitmap();  // an empty bitmap (0 x 0, pf32bit, no palette)
    ~TBitmap() override;  // frees the pixels; fires no OnChange

    // The size in pixels; SetWidth, SetHeight and SetSize change it.
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Resizing keeps the pixels inside the new size and makes new ones white.
    // Sizes below 0 count as 0; a picture whose 24-bit image would exceed
    // 2^31 - 1 bytes raises EOutOfMemory before anything changes.
    void SetWidth(int32_t Value) { SetSize(Value, Height()); }
    void SetHeight(int32_t Value) { SetSize(Width(), Value); }
    void SetSize(int32_t NewWidth, int32_t NewHeight);
    bool Empty() const { return Width() == 0 || Height() == 0; }  // no pixels: Width or Height is 0

    // The pixel format, pf32bit at first. Setting it leaves the pixels as they
    // are; any format but pf8bit drops the palette.
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    const std::vector<TColor>& Palette() const { return FPalette; }  // the palette given with the pixels, or empty

    // Replaces size, format, palette and pixels at once (one notification),
    // converting the words of Pixels, which must hold Width * Height words.
    // A picture whose 24-bit image would exceed 2^31 - 1 bytes raises
    // EOutOfMemory before anything changes.
    void SetImage(TSurface Pixels, TPixelFormat Format, std::vector<TColor> Palette = {});
    // Replaces size, format, palette and pixels at once (one notification)
    // without a conversion: Pixels holds the rows of Width x Height in the
    // bitmap's layout (at least Dib24Size bytes) and is shared, not copied;
    // Alpha, when not empty, holds Width * Height bytes of alpha plane, and
    // without it every pixel is opaque. Raises EOutOfMemory for a picture
    // whose 24-bit image would exceed 2^31 - 1 bytes and Exception "Pixel
    // block too small for the picture." for a block too small for the size,
    // before anything changes.
    void SetImage(TPixelBlock Pixels, int32_t Width, int32_t Height, TPixelFormat Format,
                  std::vector<TColor> Palette = {}, TPixelBlock Alpha = {});

    // Shares pixels and alpha plane of another bitmap and copies its format
    // and palette; nullptr empties the bitmap (the format stays); anything
    // else is ignored.
    void Assign(const TPersistent* Source) override;
    // Makes the pixels and the alpha plane the bitmap's own (a copy of each
    // that is shared), detaching the bitmap from the one it was assigned
    // from. Fires no notification; raises EOutOfMemory, with nothing
    // changed, when a copy cannot be had.
    void FreeImage();

    // The canvas that draws on the bitmap's pixels; each drawing call fires
    // the bitmap's OnChange once.
    TCanvas& Canvas() { return FCanvas; }
    const TCanvas& Canvas() const { return FCanvas; }

    // Bytes from one row of pixels to the next: Width * 3 rounded up to a
    // multiple of 4.
    ptrdiff_t Stride() const { return FStride; }
    // Row Y counted from the top (0 .. Height - 1, unchecked): Width
    // pixels of Blue, Green, Red.
    const uint8_t* Row(int32_t Y) const { return FPixels.Data() + static_cast<ptrdiff_t>(FHeight - 1 - Y) * FStride; }
    // Row Y for writing: the pixels are made the bitmap's own first, so that
    // another holder of the block keeps its picture (EOutOfMemory when that
    // copy cannot be had). Writing fires no notification and leaves the
    // alpha plane as it is. The pointer holds until the bitmap is changed
    // or assigned to another one.
    uint8_t* RowForWrite(int32_t Y);
    // The pixel at (X, Y) as a 0xAARRGGBB word; unchecked.
    uint32_t Argb(int32_t X, int32_t Y) const;

    // The alpha plane (Width * Height bytes, the top row first), or nullptr
    // when every pixel is opaque.
    const uint8_t* Alpha() const { return FAlpha ? FAlpha.Data() : nullptr; }
    // The alpha plane for writing, made the bitmap's own first, and made
    // opaque (every byte 0xFF) when the bitmap had none. Fires no
    // notification; nullptr for an empty bitmap; EOutOfMemory when the plane
    // cannot be had.
    uint8_t* AlphaForWrite();
    // Replaces the alpha plane without a notification: Plane holds Width *
    // Height bytes, the top row first; an empty block makes every pixel
    // opaque. Exception "Pixel block too small for the picture." for a plane
    // too small.
    void SetAlpha(TPixelBlock Plane);
    // The alpha plane's block, empty when every pixel is opaque.
    const TPixelBlock& AlphaBlock() const { return FAlpha; }

    // The block holding the rows, for sharing (see the layout above); it
    // may hold more bytes than the rows need.
    const TPixelBlock& Pixels() const { return FPixels; }
    // Takes Block, holding rows of Width x Height in the bitmap's layout, as
    // the bitmap's pixels, every pixel opaque (the alpha plane dropped), as
    // writing every row with SetDIBits leaves them; Block is shared, not
    // copied. Fires no notification. Raises EOutOfMemory for a picture whose
    // 24-bit image would exceed 2^31 - 1 bytes and Exception "Pixel block
    // too small for the picture." for a block too small, before anything
    // changes.
    void AdoptPixels(TPixelBlock Block, int32_t Width, int32_t Height);

    // A copy of the pixels as words, with their alpha.
    TSurface ToSurface() const;

    TNotifyEvent OnChange;  // called with the bitmap after a change of size or content

private:
    void Changed();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    ptrdiff_t FStride = 0;
    TPixelBlock FPixels;
    TPixelBlock FAlpha;
    TPixelFormat FPixelFormat = pf32bit;
    std::vector<TColor> FPalette;
    TCanvas FCanvas;
};

// Bytes of a 24-bit image with rows padded to 4 bytes; false when it would
// not fit 2^31 - 1 bytes (or the sizes are negative).
bool Dib24Size(int64_t Width, int64_t Height, int64_t& Bytes);
// Bytes of one row of such an image, Width pixels: Width * 3 rounded up to a
// multiple of 4 (the layout of a bitmap's rows and of the work buffer).
constexpr ptrdiff_t Dib24Stride(int64_t Width) { return static_cast<ptrdiff_t>((Width * 3 + 3) / 4 * 4); }

}  // namespace platform

#pragma GCC visibility pop
