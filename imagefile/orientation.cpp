// The picture turned upright as its orientation tag says, and metadata
// dropped on request.
#include "handlers.h"
#include "metadata.h"

namespace imagefile {

namespace {

// The source column and row of the upright picture's pixel (X, Y), for a
// stored picture W x H under orientation O (EXIF's numbering: 2 mirrored, 3
// half turn, 4 upside down, 5 transposed, 6 a quarter turn clockwise, 7
// transversed, 8 a quarter turn counter-clockwise).
void Source(int O, int32_t W, int32_t H, int32_t X, int32_t Y, int32_t& SX, int32_t& SY) {
    switch (O) {
        case 2: SX = W - 1 - X, SY = Y; break;
        case 3: SX = W - 1 - X, SY = H - 1 - Y; break;
        case 4: SX = X, SY = H - 1 - Y; break;
        case 5: SX = Y, SY = X; break;
        case 6: SX = Y, SY = H - 1 - X; break;
        case 7: SX = W - 1 - Y, SY = H - 1 - X; break;
        case 8: SX = W - 1 - Y, SY = X; break;
        default: SX = X, SY = Y; break;
    }
}

template <typename TVector>
TVector Turn(const TVector& In, int O, int32_t W, int32_t H) {
    const bool swap = O >= 5;
    const int32_t w = swap ? H : W, h = swap ? W : H;
    TVector out(In.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t sx = 0, sy = 0;
            Source(O, W, H, x, y, sx, sy);
            out[size_t(y) * size_t(w) + size_t(x)] = In[size_t(sy) * size_t(W) + size_t(sx)];
        }
    return out;
}

// The bitmap's 24-bit rows turned into a new block of the upright size, and
// its alpha plane, if it has one, into Alpha (dropped when every pixel of it
// is opaque, as the bitmap keeps no plane for an opaque picture).
platform::TPixelBlock TurnRows(const platform::TBitmap& B, int O, platform::TPixelBlock& Alpha) {
    const int32_t W = B.Width(), H = B.Height(), w = O >= 5 ? H : W, h = O >= 5 ? W : H;
    int64_t bytes = 0;
    if (!platform::Dib24Size(w, h, bytes)) throw platform::EOutOfMemory();
    const ptrdiff_t stride = platform::Dib24Stride(w);
    platform::TPixelBlock rows = platform::TPixelBlock::Allocate(size_t(bytes), true);
    const uint8_t* alpha = B.Alpha();
    uint8_t* turned = nullptr;
    if (alpha != nullptr) {
        Alpha = platform::TPixelBlock::Allocate(size_t(w) * size_t(h), false);
        turned = Alpha.Data();
    }
    bool opaque = true;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = rows.Data() + ptrdiff_t(h - 1 - y) * stride;
        for (int32_t x = 0; x < w; ++x, out += 3) {
            int32_t sx = 0, sy = 0;
            Source(O, W, H, x, y, sx, sy);
            const uint8_t* in = B.Row(sy) + 3 * ptrdiff_t(sx);
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            if (turned == nullptr) continue;
            const uint8_t a = alpha[size_t(sy) * size_t(W) + size_t(sx)];
            turned[size_t(y) * size_t(w) + size_t(x)] = a;
            opaque = opaque && a == 0xFF;
        }
    }
    if (opaque) Alpha.Reset();
    return rows;
}

}  // namespace

void ApplyOrientation(platform::TBitmap& Bitmap, TImageInfo& Info) {
    const int o = Info.Orientation;
    if (o < 2 || o > 8 || Bitmap.Empty()) return;
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    platform::TPixelBlock alpha;
    platform::TPixelBlock rows = TurnRows(Bitmap, o, alpha);
    if (Info.Alpha.size() == size_t(w) * size_t(h)) Info.Alpha = Turn(Info.Alpha, o, w, h);
    Info.Width = o >= 5 ? h : w;
    Info.Height = o >= 5 ? w : h;
    if (!Info.Exif.empty()) Info.Exif = detail::WithExifOrientation(Info.Exif, 1);
    Info.Orientation = 1;
    Bitmap.SetImage(std::move(rows), Info.Width, Info.Height, Bitmap.PixelFormat(), Bitmap.Palette(),
                    std::move(alpha));
}

void StripMetadata(TImageInfo& Info) {
    Info.Text.clear();
    Info.Icc.clear();
    Info.Exif.clear();
    Info.Xmp.clear();
    Info.Iptc.clear();
    Info.Orientation = 0;
    Info.OrientationFromTiff = false;
}

}  // namespace imagefile
