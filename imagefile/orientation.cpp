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

}  // namespace

void ApplyOrientation(platform::TBitmap& Bitmap, TImageInfo& Info) {
    const int o = Info.Orientation;
    if (o < 2 || o > 8 || Bitmap.Empty()) return;
    const platform::TSurface s = Bitmap.ToSurface();
    platform::TSurface turned;
    turned.Width = o >= 5 ? s.Height : s.Width;
    turned.Height = o >= 5 ? s.Width : s.Height;
    turned.Pixels = Turn(s.Pixels, o, s.Width, s.Height);
    if (Info.Alpha.size() == s.Pixels.size()) Info.Alpha = Turn(Info.Alpha, o, s.Width, s.Height);
    Info.Width = turned.Width;
    Info.Height = turned.Height;
    if (!Info.Exif.empty()) Info.Exif = detail::WithExifOrientation(Info.Exif, 1);
    Info.Orientation = 1;
    Bitmap.SetImage(std::move(turned), Bitmap.PixelFormat(), Bitmap.Palette());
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
