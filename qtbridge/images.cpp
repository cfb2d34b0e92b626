/*
 * Loads pictures into a TBitmap and converts between QImage and TBitmap. LoadPicture picks the
 * source by the path's prefix and leaves decoding to the imagefile functions. The two converters
 * work on pixels held as Blue, Green, Red; neither carries transparency across.
 */
#include <glarion/qt/imagefile.h>

#include <glarion/platform/sysutils.h>

#include <QFile>
#include <QImage>

#include <cstring>
#include <new>
#include <vector>

namespace qtbridge {

using platform::TBitmap;

void LoadPicture(const std::string& Path, TBitmap& Bitmap, int64_t MaxPixels) {
    if (Path.rfind(":/", 0) != 0) {
        imagefile::LoadBitmapFromFile(Path, Bitmap, MaxPixels);
        return;
    }
    // A resource compiled into the program, which only Qt can open.
    QFile resource(QString::fromStdString(Path));
    if (!resource.open(QIODevice::ReadOnly)) throw imagefile::EImageFile(Path, "no such file");
    const QByteArray bytes = resource.readAll();
    imagefile::LoadBitmapFromBytes(bytes.constData(), size_t(bytes.size()), Bitmap, MaxPixels, Path);
}

void FromQImage(const QImage& Image, TBitmap& Bitmap) {
    const bool palette = Image.format() == QImage::Format_Indexed8 || Image.format() == QImage::Format_Mono ||
                         Image.format() == QImage::Format_MonoLSB;
    // Qt's BGR888 rows hold Blue, Green, Red as the bitmap's do: each row
    // is copied into the bitmap's block, bottom-up.
    const QImage bgr = Image.convertToFormat(QImage::Format_BGR888);
    const int32_t w = bgr.width(), h = bgr.height();
    int64_t bytes = 0;
    // Dib24Size must accept the dimensions before its byte count is used for the allocation; a
    // refusal and a failed allocation both surface as EOutOfMemory.
    if (!platform::Dib24Size(w, h, bytes)) throw platform::EOutOfMemory();
    platform::TPixelBlock block;
    try {
        block = platform::TPixelBlock::Allocate(size_t(bytes), true);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
    const auto stride = size_t(platform::Dib24Stride(w));
    // The flip puts the top row last: with h = 3, row 0 goes to offset 2 * stride and row 2 to
    // offset 0.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(block.Data() + size_t(h - 1 - y) * stride, bgr.constScanLine(y), size_t(w) * 3);
    std::vector<platform::TColor> colours;
    if (palette)
        for (const QRgb c : Image.colorTable())
            colours.push_back(platform::RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
    // The format only records what the source was, since the block holds 24-bit pixels in all
    // three cases. One-bit images count as pf8bit and bring their colour table.
    const auto format = palette ? platform::pf8bit : (Image.hasAlphaChannel() ? platform::pf32bit : platform::pf24bit);
    Bitmap.SetImage(std::move(block), w, h, format, std::move(colours));
}

// The alpha byte is set to 0xFF throughout. Bytes 0x10, 0x20, 0x30 in a bitmap row become
// 0xFF302010.
QImage ToQImage(const TBitmap& Bitmap) {
    QImage img(Bitmap.Width(), Bitmap.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < Bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint8_t* in = Bitmap.Row(y);
        for (int32_t x = 0; x < Bitmap.Width(); ++x, in += 3)
            line[x] = 0xFF000000u | uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
    }
    return img;
}

}  // namespace qtbridge
