#include <glarion/qt/imagefile.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include <glarion/platform/dib.h>

namespace qtbridge {

using platform::TBitmap;

namespace {

std::string Text(const QString& S) { return S.toStdString(); }

void PutLE16(std::vector<uint8_t>& B, size_t At, uint16_t V) {
    B[At] = uint8_t(V);
    B[At + 1] = uint8_t(V >> 8);
}
void PutLE32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    for (int k = 0; k < 4; ++k) B[At + size_t(k)] = uint8_t(V >> (8 * k));
}

// The file: a 14-byte file header, a 40-byte info header, the pixel rows.
std::vector<uint8_t> EncodeBmp24(const TBitmap& Bitmap) {
    platform::BITMAPINFO info{};
    auto& h = info.bmiHeader;
    platform::FillDib24Header(h, Bitmap.Width(), Bitmap.Height());
    const size_t imageBytes = static_cast<size_t>(platform::DibStride(h)) * static_cast<size_t>(h.biHeight);
    const size_t offset = 14 + 40;
    std::vector<uint8_t> file(offset + imageBytes, 0);
    if (platform::GetDIBits(&Bitmap, 0, static_cast<uint32_t>(h.biHeight), file.data() + offset, &info,
                            platform::DIB_RGB_COLORS) != h.biHeight)
        throw EImageFile("Cannot encode the picture.");
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file, 2, static_cast<uint32_t>(file.size()));
    PutLE32(file, 10, static_cast<uint32_t>(offset));
    PutLE32(file, 14, 40);
    PutLE32(file, 18, static_cast<uint32_t>(h.biWidth));
    PutLE32(file, 22, static_cast<uint32_t>(h.biHeight));
    PutLE16(file, 26, 1);
    PutLE16(file, 28, 24);
    PutLE32(file, 34, static_cast<uint32_t>(imageBytes));
    PutLE32(file, 38, 2835);  // 72 dots per inch
    PutLE32(file, 42, 2835);
    return file;
}

uint32_t LE(const QByteArray& B, int At, int Bytes) {
    uint32_t v = 0;
    for (int k = Bytes - 1; k >= 0; --k) v = (v << 8) | uint8_t(B[At + k]);
    return v;
}
uint32_t BE32(const QByteArray& B, int At) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | uint8_t(B[At + k]);
    return v;
}

// What the first bytes of a BMP or PNG file declare, read before any decoder
// runs: the picture's size and, for an uncompressed BMP, the bytes its pixel
// rows need.
struct TDeclared {
    bool Known = false;
    int64_t Width = 0, Height = 0;
    int64_t NeededBytes = 0;  // 0 when not known
};

TDeclared ReadDeclaredSize(const QByteArray& head) {
    TDeclared d;
    if (head.size() >= 26 && head.startsWith("BM")) {
        const uint32_t headerSize = LE(head, 14, 4);
        if (headerSize == 12) {
            d.Known = true;
            d.Width = LE(head, 18, 2);
            d.Height = LE(head, 20, 2);
        } else if (headerSize >= 40 && head.size() >= 34) {
            d.Known = true;
            d.Width = std::abs(int64_t(int32_t(LE(head, 18, 4))));
            d.Height = std::abs(int64_t(int32_t(LE(head, 22, 4))));
            const uint32_t bits = LE(head, 28, 2), compression = LE(head, 30, 4);
            if (compression == 0 && bits >= 1 && bits <= 32) {
                // Rows of up to 2^34 bytes times up to 2^31 rows overflow 64
                // bits: saturate, such a file is truncated whatever it holds.
                const int64_t row = ((d.Width * bits + 31) / 32) * 4, offset = LE(head, 10, 4);
                d.NeededBytes = d.Height != 0 && row > (INT64_MAX - offset) / d.Height ? INT64_MAX
                                                                                        : offset + row * d.Height;
            }
        }
    } else if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
        d.Known = true;
        d.Width = BE32(head, 16);
        d.Height = BE32(head, 20);
    }
    return d;
}

// False when a chunk of a PNG file declares more bytes than the file holds
// after it. Such a file is truncated, and refusing it up front keeps the
// decoder from allocating what the chunk claims (up to 2^31 - 1 bytes)
// before it finds the end of the file. Device is left where it was.
bool PngChunksFit(QIODevice& Device, int64_t DeviceSize) {
    const qint64 start = Device.pos();
    bool fit = true;
    for (int64_t at = 8; at + 12 <= DeviceSize;) {
        if (!Device.seek(start + at)) break;
        const QByteArray h = Device.read(8);
        if (h.size() < 8) break;
        const int64_t length = BE32(h, 0);
        if (length > DeviceSize - at - 12) {
            fit = false;
            break;
        }
        if (h.mid(4, 4) == "IEND") break;
        at += 12 + length;
    }
    Device.seek(start);
    return fit;
}

}  // namespace

void FromQImage(const QImage& Image, TBitmap& Bitmap) {
    platform::TSurface s;
    s.Width = Image.width();
    s.Height = Image.height();
    s.Pixels.resize(static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height));
    const bool palette = Image.format() == QImage::Format_Indexed8 || Image.format() == QImage::Format_Mono ||
                         Image.format() == QImage::Format_MonoLSB;
    const QImage rgb = Image.convertToFormat(QImage::Format_ARGB32);
    for (int32_t y = 0; y < s.Height; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        for (int32_t x = 0; x < s.Width; ++x) s.At(x, y) = line[x] | 0xFF000000u;
    }
    std::vector<platform::TColor> colours;
    if (palette)
        for (QRgb c : Image.colorTable()) colours.push_back(platform::RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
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

namespace {

// Loads from Device, whose whole length is DeviceSize bytes, with every check
// of LoadBitmapFromFile; Name is the file named in messages.
void LoadFromDevice(QIODevice& Device, int64_t DeviceSize, const std::string& Name, TBitmap& Bitmap,
                    int64_t MaxPixels) {
    int64_t bytes = 0;
    const auto tooLarge = [&](int64_t W, int64_t H) {
        // Dib24Size first: it bounds both sides, so that W * H cannot overflow.
        return !platform::Dib24Size(W, H, bytes) || W * H > MaxPixels;
    };
    const auto refuseSize = [&](int64_t W, int64_t H) {
        throw EImageFile("Cannot read '" + Name + "': the picture is " + std::to_string(W) + " x " +
                         std::to_string(H) + " pixels, more than the limit of " + std::to_string(MaxPixels) + ".");
    };
    // The size the header declares is checked before any decoder runs.
    const TDeclared declared = ReadDeclaredSize(Device.peek(34));
    if (declared.Known && tooLarge(declared.Width, declared.Height)) refuseSize(declared.Width, declared.Height);
    if (declared.NeededBytes > DeviceSize ||
        (Device.peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8) && !PngChunksFit(Device, DeviceSize)))
        throw EImageFile("Cannot read '" + Name + "': the file is truncated.");
    QImageReader reader(&Device);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && tooLarge(size.width(), size.height())) refuseSize(size.width(), size.height());
    if (!reader.canRead()) throw EImageFile("Cannot read '" + Name + "': not a picture in a known format.");
    // Bound the decoder's own allocation as well, for formats that declare no
    // size up front (megabytes of 32-bit pixels).
    reader.setAllocationLimit(static_cast<int>(std::min<int64_t>(MaxPixels / (1 << 18) + 1, 1 << 30)));
    const QImage image = reader.read();
    if (image.isNull()) throw EImageFile("Cannot read '" + Name + "': " + Text(reader.errorString()) + ".");
    if (tooLarge(image.width(), image.height()))
        throw EImageFile("Cannot read '" + Name + "': the picture is larger than the limit of " +
                         std::to_string(MaxPixels) + " pixels.");
    FromQImage(image, Bitmap);
}

}  // namespace

void LoadBitmapFromFile(const std::string& Path, TBitmap& Bitmap, int64_t MaxPixels) {
    const QString path = QString::fromStdString(Path);
    if (!QFileInfo(path).isFile()) throw EImageFile("Cannot read '" + Path + "': no such file.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EImageFile("Cannot read '" + Path + "': " + Text(file.errorString()) + ".");
    LoadFromDevice(file, file.size(), Path, Bitmap, MaxPixels);
}

void LoadBitmapFromBytes(const void* Data, size_t Size, TBitmap& Bitmap, int64_t MaxPixels,
                         const std::string& Name) {
    if (Size > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw EImageFile("Cannot read '" + Name + "': the file is too large.");
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(Data), static_cast<int>(Size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromDevice(buffer, static_cast<int64_t>(Size), Name, Bitmap, MaxPixels);
}

std::vector<uint8_t> EncodeBitmapAsBmp(const TBitmap& Bitmap) {
    if (Bitmap.Empty()) throw EImageFile("Cannot encode the picture: it is empty.");
    return EncodeBmp24(Bitmap);
}

void SaveBitmapToFile(const std::string& Path, const TBitmap& Bitmap) {
    const QString path = QString::fromStdString(Path);
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (Bitmap.Empty()) throw EImageFile("Cannot write '" + Path + "': the picture is empty.");
    const bool bmp = suffix == "bmp";
    if (!bmp && !QImageWriter::supportedImageFormats().contains(suffix))
        throw EImageFile("Cannot write '" + Path + "': unknown picture format '." + suffix.toStdString() + "'.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EImageFile("Cannot write '" + Path + "': " + Text(file.errorString()) + ".");
    if (bmp) {
        const std::vector<uint8_t> bytes = EncodeBmp24(Bitmap);
        if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
            throw EImageFile("Cannot write '" + Path + "': " + Text(file.errorString()) + ".");
    } else {
        QImageWriter writer(&file, suffix);
        if (!writer.write(ToQImage(Bitmap)))
            throw EImageFile("Cannot write '" + Path + "': " + Text(writer.errorString()) + ".");
    }
    if (!file.commit()) throw EImageFile("Cannot write '" + Path + "': " + Text(file.errorString()) + ".");
}

}  // namespace qtbridge
