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
    int32_t Width = 0;
    int32_t Height = 0;
    TPixelWords Pixels;

    bool Contains(int32_t X, int32_t Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
    uint32_t& At(int32_t X, int32_t Y) { return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)]; }
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)]; }
    // Resizes, keeping the pixels that stay inside and filling new ones with Fill.
    void Resize(int32_t NewWidth, int32_t NewHeight, uint32_t Fill);
};

constexpr uint32_t ArgbFromColor(TColor C) {
    return 0xFF000000u | (uint32_t{GetRValue(C)} << 16) | (uint32_t{GetGValue(C)} << 8) | GetBValue(C);
}
constexpr TColor ColorFromArgb(uint32_t P) {
    return RGB(static_cast<uint8_t>(P >> 16), static_cast<uint8_t>(P >> 8), static_cast<uint8_t>(P));
}

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

// Settings objects fire OnChange after every real change of a setting.
class TPen : public TPersistent {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);  // values below 1 become 1
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
};

class TBrush : public TPersistent {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    void Assign(const TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

enum TPolyFillMode : uint8_t { ALTERNATE = 1, WINDING = 2 };

// Draws into a surface. Every drawing call clips to the surface and, when the
// canvas belongs to a bitmap, fires the bitmap's change notification once.
class TCanvas : public TPersistent {
public:
    explicit TCanvas(TSurface* Target = nullptr);

    TPen& Pen() { return FPen; }
    TBrush& Brush() { return FBrush; }
    TSurface* Surface() const { return FTarget; }
    void SetSurface(TSurface* Target) { FTarget = Target; }

    TColor Pixels(int32_t X, int32_t Y) const;  // clWhite outside the surface
    void SetPixels(int32_t X, int32_t Y, TColor C);

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(int32_t X, int32_t Y);
    // Draws from the pen position to (X, Y), the end point itself excluded.
    void LineTo(int32_t X, int32_t Y);

    // Outline drawn with the pen on the edge pixels Left..Right-1 and
    // Top..Bottom-1, inside filled with the brush (unless bsClear).
    void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    void FillRect(const TRect& R);
    // Closed polygon: inside (even-odd rule) filled with the brush, edges
    // drawn with the pen.
    void Polygon(const std::vector<TPoint>& Points);

    // Copies Source of Canvas onto Dest of this canvas. Equal sizes copy 1:1.
    // Otherwise each axis maps destination pixel d of n onto the source span
    // [floor(d*s/n), floor((d+1)*s/n)), widened to one pixel when empty: where
    // the copy reduces, the colours of the span are combined by bitwise AND;
    // where it enlarges, a source pixel is repeated. Rectangles of zero or
    // negative extent copy nothing; reads and writes are clipped to both
    // surfaces.
    void CopyRect(const TRect& Dest, const TCanvas& Canvas, const TRect& Source);

    TNotifyEvent OnChange;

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

enum TPixelFormat : uint8_t { pf8bit, pf24bit, pf32bit };

// A picture with a change notification. Pixels are kept in full colour
// whatever the pixel format, so writing 24-bit colours into an 8-bit bitmap
// loses nothing; the format and palette describe where the picture came from.
// OnChange fires after every change of size or content (assignment, resize,
// drawing on the canvas, a new image), never on reading.
class TBitmap : public TPersistent {
public:
    TBitmap();
    ~TBitmap() override;

    int32_t Width() const { return FSurface.Width; }
    int32_t Height() const { return FSurface.Height; }
    // Resizing keeps the pixels inside the new size and makes new ones white.
    // Sizes below 0 count as 0; a picture whose 24-bit image would exceed
    // 2^31 - 1 bytes raises EOutOfMemory before anything changes.
    void SetWidth(int32_t Value) { SetSize(Value, Height()); }
    void SetHeight(int32_t Value) { SetSize(Width(), Value); }
    void SetSize(int32_t NewWidth, int32_t NewHeight);
    bool Empty() const { return Width() == 0 || Height() == 0; }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    const std::vector<TColor>& Palette() const { return FPalette; }

    // Replaces size, format, palette and pixels at once (one notification).
    void SetImage(TSurface Pixels, TPixelFormat Format, std::vector<TColor> Palette = {});

    void Assign(const TPersistent* Source) override;
    // The bitmap already holds a private copy of its pixels; kept for callers
    // that detach a bitmap from the one it was assigned from.
    void FreeImage() {}

    TCanvas& Canvas() { return FCanvas; }
    const TCanvas& Canvas() const { return FCanvas; }

    // Raw pixels. Writing through SurfaceForWrite fires no notification.
    const TSurface& Surface() const { return FSurface; }
    TSurface& SurfaceForWrite() { return FSurface; }

    TNotifyEvent OnChange;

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
