// Software graphics of the platform layer: pixel surfaces, pens, brushes, a
// canvas that draws into a surface, and bitmaps with a change notification.
#pragma once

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

// Draws into a surface. Every drawing call clips to the surface and, when the
// canvas belongs to a bitmap, fires the bitmap's change notification once.
class TCanvas : public TPersistent {
public:
    // A canvas that draws into Target (not owned), or into nothing when it is
    // nullptr (the drawing calls still fire OnChange).
    explicit TCanvas(TSurface* Target = nullptr);

    TPen& Pen() { return FPen; }  // the pen of lines and outlines, read at each drawing call
    TBrush& Brush() { return FBrush; }  // the brush of fills, read at each drawing call
    // The surface drawn into (not owned), or nullptr.
    TSurface* Surface() const { return FTarget; }
    void SetSurface(TSurface* Target) { FTarget = Target; }

    TColor Pixels(int32_t X, int32_t Y) const;  // clWhite outside the surface
    // Sets the pixel at (X, Y) to C, opaque; nothing outside the surface.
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

    // Copies Source of Canvas onto Dest of this canvas. Equal sizes copy 1:1.
    // Otherwise each axis maps destination pixel d of n onto the source span
    // [floor(d*s/n), floor((d+1)*s/n)), widened to one pixel when empty: where
    // the copy reduces, the colours of the span are combined by bitwise AND;
    // where it enlarges, a source pixel is repeated. Rectangles of zero or
    // negative extent copy nothing; reads and writes are clipped to both
    // surfaces.
    void CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source);

    TNotifyEvent OnChange;  // called with the canvas after every drawing call, whatever it drew

private:
    void Changed();
    void Plot(int32_t X, int32_t Y, uint32_t Argb);
    void PenLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t& DashPhase);
    void FillSpan(int32_t Y, int32_t X0, int32_t X1, uint32_t Argb);

    TSurface* FTarget;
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
class TBitmap : public TPersistent {
public:
    TBitmap();  // an empty bitmap (0 x 0, pf32bit, no palette)
    ~TBitmap() override;  // frees the pixels; fires no OnChange

    // The size in pixels; SetWidth, SetHeight and SetSize change it.
    int32_t Width() const { return FSurface.Width; }
    int32_t Height() const { return FSurface.Height; }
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

    // Replaces size, format, palette and pixels at once (one notification).
    // Pixels must hold Width * Height words. A picture whose 24-bit image would
    // exceed 2^31 - 1 bytes raises EOutOfMemory before anything changes.
    void SetImage(TSurface Pixels, TPixelFormat Format, std::vector<TColor> Palette = {});

    // Copies pixels, format and palette of another bitmap; nullptr empties
    // the bitmap (the format stays); anything else is ignored. Raises
    // EOutOfMemory when the copy cannot be had.
    void Assign(const TPersistent* Source) override;
    // The bitmap already holds a private copy of its pixels; kept for callers
    // that detach a bitmap from the one it was assigned from.
    void FreeImage() {}

    // The canvas that draws on the bitmap's pixels; each drawing call fires
    // the bitmap's OnChange once.
    TCanvas& Canvas() { return FCanvas; }
    const TCanvas& Canvas() const { return FCanvas; }

    // Raw pixels. Writing through SurfaceForWrite fires no notification.
    const TSurface& Surface() const { return FSurface; }
    TSurface& SurfaceForWrite() { return FSurface; }

    TNotifyEvent OnChange;  // called with the bitmap after a change of size or content

private:
    void Changed();

    TSurface FSurface;
    TPixelFormat FPixelFormat = pf32bit;
    std::vector<TColor> FPalette;
    TCanvas FCanvas;
};

// Bytes of a 24-bit image with rows padded to 4 bytes; false when it would
// not fit 2^31 - 1 bytes (or the sizes are negative).
bool Dib24Size(int64_t Width, int64_t Height, int64_t& Bytes);

}  // namespace platform

#pragma GCC visibility pop
