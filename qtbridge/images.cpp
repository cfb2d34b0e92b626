#include <glarion/qt/imagefile.h>

#include <QFile>
#include <QImage>

#include <vector>

namespace qtbridge {

using platform::TBitmap;
using platform::TSurface;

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
    const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
    TSurface s;
    s.Width = rgb.width();
    s.Height = rgb.height();
    s.Pixels.resize(size_t(s.Width) * size_t(s.Height));
    for (int y = 0; y < s.Height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < s.Width; ++x) s.Pixels[size_t(y) * size_t(s.Width) + size_t(x)] = line[x] | 0xFF000000u;
    }
    std::vector<platform::TColor> colours;
    if (palette)
        for (const QRgb c : Image.colorTable())
            colours.push_back(platform::RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
    const auto format = palette ? platform::pf8bit : (Image.hasAlphaChannel() ? platform::pf32bit : platform::pf24bit);
    Bitmap.SetImage(std::move(s), format, std::move(colours));
}

QImage ToQImage(const TBitmap& Bitmap) {
    const auto& s = Bitmap.Surface();
    QImage img(s.Width, s.Height, QImage::Format_RGB32);
    for (int32_t y = 0; y < s.Height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int32_t x = 0; x < s.Width; ++x) line[x] = s.At(x, y) | 0xFF000000u;
    }
    return img;
}

}  // namespace qtbridge
