/*
 * Reads pictures into a TBitmap and writes them out, keeping what the bitmap cannot hold (alpha,
 * resolution, text, profile, metadata) in a TImageInfo and reporting losses as notes. Every load
 * passes CheckBytes before a decoder sees the data, then goes through DecodePng or Decode, and
 * Install sets the bitmap at the end. Every save passes CheckSaveArguments and then Encode, which
 * writes BMP itself, gives PNG to WritePng and the rest to Qt. Failures are thrown as EImageFile.
 * The loaders fill local info and notes first, so the caller's stay untouched when a load throws.
 */
#include <glarion/qt/imagefile.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <set>

#include <glarion/platform/dib.h>

#include "imagefile_checks.h"
#include "imagefile_io.h"
#include "metadata.h"
#include "png.h"

namespace qtbridge {

using platform::TBitmap;
using platform::TSurface;

// Reason is a phrase without a full stop, as this adds one: "a.png: the file is truncated."
EImageFile::EImageFile(const std::string& File, const std::string& Reason)
    : Exception(File + ": " + Reason + "."), FFile(File), FReason(Reason) {}

EImageFile::EImageFile(const std::string& Message) : Exception(Message) {}

namespace {

void PutLE16(std::vector<uint8_t>& B, size_t At, uint16_t V) {
    B[At] = uint8_t(V);
    B[At + 1] = uint8_t(V >> 8);
}
void PutLE32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    // The low byte goes first: 2835, which is 0x0B13, is stored as 13 0B 00 00. The vector must
    // already reach At + 4.
    for (int k = 0; k < 4; ++k) B[At + size_t(k)] = uint8_t(V >> (8 * k));
}

// The 14-byte file header and the 40-byte info header of a 24-bit BMP. The
// resolution fields take the picture's when known, else 72 dots an inch.
std::vector<uint8_t> BmpHeaders(int32_t Width, int32_t Height, size_t ImageBytes, int DotsPerMeterX,
                                int DotsPerMeterY) {
    const size_t offset = 14 + 40;
    std::vector<uint8_t> file(offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file, 2, static_cast<uint32_t>(offset + ImageBytes));
    PutLE32(file, 10, static_cast<uint32_t>(offset));
    PutLE32(file, 14, 40);
    PutLE32(file, 18, static_cast<uint32_t>(Width));
    // A positive height declares the rows bottom-up, the order in which both writers put them.
    PutLE32(file, 22, static_cast<uint32_t>(Height));
    PutLE16(file, 26, 1);
    PutLE16(file, 28, 24);
    PutLE32(file, 34, static_cast<uint32_t>(ImageBytes));
    // Both directions must be known, or both fall back. 72 dots an inch is 72 / 0.0254 = 2834.6
    // dots a metre, rounded to 2835.
    const bool known = DotsPerMeterX > 0 && DotsPerMeterY > 0;
    PutLE32(file, 38, known ? uint32_t(DotsPerMeterX) : 2835);
    PutLE32(file, 42, known ? uint32_t(DotsPerMeterY) : 2835);
    return file;
}

platform::BITMAPINFO Dib24Info(const TBitmap& Bitmap) {
    platform::BITMAPINFO info{};
    platform::FillDib24Header(info.bmiHeader, Bitmap.Width(), Bitmap.Height());
    return info;
}

// The whole file in memory: the headers, then the rows as GetDIBits gives them.
std::vector<uint8_t> EncodeBmp24(const TBitmap& Bitmap) {
    platform::BITMAPINFO info = Dib24Info(Bitmap);
    const auto& h = info.bmiHeader;
    // The stride is the row padded to 4 bytes. A picture 5 wide and 3 high has rows of 15 bytes
    // padded to 16, so 48 bytes of pixels and a file of 102.
    const size_t imageBytes = static_cast<size_t>(platform::DibStride(h)) * static_cast<size_t>(h.biHeight);
    std::vector<uint8_t> file = BmpHeaders(h.biWidth, h.biHeight, imageBytes, 0, 0);
    const size_t offset = file.size();
    file.resize(offset + imageBytes);
    // GetDIBits returns the number of rows it delivered; anything but the full height is a
    // failure.
    if (platform::GetDIBits(&Bitmap, 0, static_cast<uint32_t>(h.biHeight), file.data() + offset, &info,
                            platform::DIB_RGB_COLORS) != h.biHeight)
        throw EImageFile("Cannot encode the picture.");
    return file;
}

// The same file written to Fd a band of rows at a time, so that no second
// picture is made: rows bottom-up, B, G, R, each padded to 4 bytes.
void WriteBmp24(int Fd, const std::string& Name, const TBitmap& Bitmap, int DotsPerMeterX, int DotsPerMeterY) {
    const platform::BITMAPINFO info = Dib24Info(Bitmap);
    const size_t stride = static_cast<size_t>(platform::DibStride(info.bmiHeader));
    const TSurface& s = Bitmap.Surface();
    const std::vector<uint8_t> headers =
        BmpHeaders(s.Width, s.Height, stride * size_t(s.Height), DotsPerMeterX, DotsPerMeterY);
    // Reads errno when called, so it must follow the failed write directly, with no other call
    // between.
    const auto fail = [&] { throw EImageFile(Name, detail::SystemError(errno)); };
    if (!detail::WriteAll(Fd, headers.data(), headers.size())) fail();
    // As many rows as fit in 1 MiB, but at least one when a single row is longer. At 1000 pixels
    // the stride is 3000 and a band has 349 rows. The stride must not be 0, which holds because
    // CheckSaveArguments refuses an empty picture.
    const size_t band = std::max<size_t>(1, (size_t(1) << 20) / stride);
    // Zeroed once and reused for each band. The loop never touches the padding bytes, so they stay
    // 0.
    std::vector<uint8_t> rows(band * stride, 0);
    for (int32_t r = 0; r < s.Height;) {
        const int32_t n = int32_t(std::min<size_t>(band, size_t(s.Height - r)));
        for (int32_t i = 0; i < n; ++i) {
            // r + i counts rows of the file, which start at the bottom: with a height of 4, file
            // row 0 is picture row 3.
            const uint32_t* in = &s.Pixels[size_t(s.Height - 1 - (r + i)) * size_t(s.Width)];
            uint8_t* out = rows.data() + size_t(i) * stride;
            for (int32_t x = 0; x < s.Width; ++x) {
                // A pixel is 0xAARRGGBB, so its low byte is blue and the bytes come out in the
                // file's order.
                out[3 * x] = uint8_t(in[x]);
                out[3 * x + 1] = uint8_t(in[x] >> 8);
                out[3 * x + 2] = uint8_t(in[x] >> 16);
            }
        }
        if (!detail::WriteAll(Fd, rows.data(), size_t(n) * stride)) fail();
        r += n;
    }
}

std::string Lower(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return S;
}

// A format name as the tables below know it: "jpg" is "jpeg", "tif" "tiff".
std::string CanonicalFormat(const std::string& Format) {
    // Folds case and drops one leading dot, so ".JPG" gives "jpeg". Holds and Encode compare only
    // against names in this form.
    std::string f = Lower(Format);
    if (!f.empty() && f[0] == '.') f.erase(0, 1);
    if (f == "jpg" || f == "jpe") return "jpeg";
    if (f == "tif") return "tiff";
    return f;
}

// The dot must come after the last slash: "dir.d/name" has no extension, while "a.tar.png" has
// "png".
std::string Extension(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    const size_t dot = Path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Path.substr(dot + 1);
}

// What a written format holds beside the colour rows.
struct THolds {
    bool Alpha = false, Grey = false, Resolution = false, Text = false, Icc = false;
    detail::TMetadataKinds Meta;
};

THolds Holds(const std::string& Format) {
    // The lists below fill the members in the order of their declaration, so a new member of
    // THolds must be added to each. A format not named here holds nothing beside its colours.
    THolds h;
    if (Format == "png") {
        h = {true, true, true, true, true, {true, true, false}};
    } else if (Format == "jpeg") {
        h = {false, true, true, true, true, {true, true, true}};
    } else if (Format == "tiff") {
        h = {true, true, true, false, true, {true, true, true}};
    } else if (Format == "webp") {
        h = {true, false, false, false, true, {true, true, false}};
    } else if (Format == "bmp") {
        h.Resolution = true;
    }
    return h;
}

std::string Upper(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return S;
}

std::string JoinList(const std::vector<std::string>& Items) {
    std::string s;
    for (size_t i = 0; i < Items.size(); ++i) {
        // The last item is joined by "and": two items give "a and b", three give "a, b and c".
        if (i > 0) s += i + 1 == Items.size() ? " and " : ", ";
        s += Items[i];
    }
    return s;
}

// Compares the three colour bytes of each pixel and ignores the top one. Stops at the first
// coloured pixel.
bool AllGrey(const TSurface& S) {
    for (const uint32_t p : S.Pixels) {
        const uint32_t b = p & 0xFF;
        if (((p >> 8) & 0xFF) != b || ((p >> 16) & 0xFF) != b) return false;
    }
    return true;
}

bool IsPaletteFormat(QImage::Format F) {
    return F == QImage::Format_Indexed8 || F == QImage::Format_Mono || F == QImage::Format_MonoLSB;
}

// The picture of any Qt format as the bitmap's pixels, its alpha plane
// (empty when opaque), its palette and what it was.
void Convert(const QImage& Image, TSurface& S, TImageInfo& Info, std::vector<platform::TColor>& Palette) {
    const int w = Image.width(), h = Image.height();
    S.Width = w;
    S.Height = h;
    S.Pixels.assign(size_t(w) * size_t(h), 0);
    std::vector<uint8_t> alpha;
    const bool hasAlpha = Image.hasAlphaChannel();
    if (hasAlpha) alpha.assign(size_t(w) * size_t(h), 255);
    const QImage::Format f = Image.format();
    // Catches formats of more than 8 bits a channel. Those with colour go through 64-bit pixels
    // below, so that rounding to 8 bits is done by Round16 and not by Qt.
    const bool deep = Image.pixelFormat().redSize() > 8 || Image.pixelFormat().alphaSize() > 8 ||
                      (f == QImage::Format_Grayscale16);
    if (f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16) Info.Grey = true;
    // Any deeper format is recorded as 16, a 10-bit one too; Install makes its note from this
    // number.
    if (deep) Info.BitsPerChannel = 16;
    if (f == QImage::Format_Grayscale16) {
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const uint16_t*>(Image.constScanLine(y));
            uint32_t* out = S.Pixels.data() + size_t(y) * size_t(w);
            // Multiplying by 0x010101 copies the grey byte into red, green and blue: 0x80 becomes
            // 0x808080. The top byte makes the pixel opaque.
            for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | 0x010101u * detail::Round16(line[x]);
        }
    } else if (f == QImage::Format_Grayscale8) {
        for (int y = 0; y < h; ++y) {
            const uchar* line = Image.constScanLine(y);
            uint32_t* out = S.Pixels.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | 0x010101u * line[x];
        }
    } else if (deep) {
        // One row at a time, so that no second picture of 8 bytes a pixel exists.
        for (int y = 0; y < h; ++y) {
            const QImage row = Image.copy(0, y, w, 1).convertToFormat(QImage::Format_RGBA64);
            const auto* line = reinterpret_cast<const QRgba64*>(row.constScanLine(0));
            uint32_t* out = S.Pixels.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const QRgba64 p = line[x];
                out[x] = 0xFF000000u | uint32_t(detail::Round16(p.red())) << 16 | uint32_t(detail::Round16(p.green())) << 8 |
                         detail::Round16(p.blue());
                if (hasAlpha) alpha[size_t(y) * size_t(w) + size_t(x)] = detail::Round16(p.alpha());
            }
        }
    } else {
        // These two formats already have the bitmap's word layout and are read where they are. The
        // rest, palette pictures among them, are converted by Qt first.
        const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32;
        QImage converted;
        if (!direct) converted = Image.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QImage& src = direct ? Image : converted;
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
            uint32_t* out = S.Pixels.data() + size_t(y) * size_t(w);
            // The bitmap's pixels are kept opaque; the real alpha goes only into the separate
            // plane.
            for (int x = 0; x < w; ++x) out[x] = line[x] | 0xFF000000u;
            if (hasAlpha)
                for (int x = 0; x < w; ++x) alpha[size_t(y) * size_t(w) + size_t(x)] = uint8_t(line[x] >> 24);
        }
    }
    // A plane of nothing but 255 is dropped, so that an empty Info.Alpha means an opaque picture
    // to the code that follows.
    if (hasAlpha && std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; })) alpha.clear();
    Info.Alpha = std::move(alpha);
    // The pixels already hold the final colours; the table is handed on beside them. One coloured
    // entry makes the picture not grey, even if no pixel uses it.
    if (IsPaletteFormat(f)) {
        Info.Palette = true;
        Info.Grey = true;
        for (QRgb c : Image.colorTable()) {
            Palette.push_back(platform::RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
            Info.Grey = Info.Grey && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        }
    }
}

// Splits the alpha plane out of ARGB32 pixels decoded in place.
void SplitAlpha(TSurface& S, TImageInfo& Info) {
    // Looks before allocating: an opaque picture gets no plane, and the scan of a transparent one
    // ends at its first pixel below 255.
    bool opaque = true;
    for (const uint32_t p : S.Pixels)
        if ((p >> 24) != 0xFF) {
            opaque = false;
            break;
        }
    if (opaque) return;
    Info.Alpha.resize(S.Pixels.size());
    for (size_t i = 0; i < S.Pixels.size(); ++i) {
        Info.Alpha[i] = uint8_t(S.Pixels[i] >> 24);
        S.Pixels[i] |= 0xFF000000u;
    }
}

bool IsTiff(const uint8_t* D, size_t N) {
    // II marks little-endian and MM big-endian files. The length is tested first because memcmp
    // reads 4 bytes.
    return N >= 4 && (std::memcmp(D, "II*\0", 4) == 0 || std::memcmp(D, "MM\0*", 4) == 0);
}
bool IsWebp(const uint8_t* D, size_t N) {
    // Bytes 4 to 7 hold the RIFF chunk's length, which differs from file to file and is skipped.
    return N >= 12 && std::memcmp(D, "RIFF", 4) == 0 && std::memcmp(D + 8, "WEBP", 4) == 0;
}

// Text keys that stand for blocks carried on their own.
bool CarriedApart(const QString& Key) {
    // These keys are left out of Info.Text; kept there, the same block would be carried a second
    // time as text.
    return Key == "XML:com.adobe.xmp" || Key.startsWith("Raw profile type");
}

bool TooLarge(int64_t W, int64_t H, int64_t MaxPixels) {
    int64_t bytes = 0;
    // Dib24Size first: it bounds both sides, so that W * H cannot overflow.
    return !platform::Dib24Size(W, H, bytes) || W * H > MaxPixels;
}

[[noreturn]] void RefuseSize(const std::string& Name, int64_t W, int64_t H, int64_t MaxPixels) {
    throw EImageFile(Name, "the picture is " + std::to_string(W) + " x " + std::to_string(H) +
                               " pixels, more than the limit of " + std::to_string(MaxPixels));
}

// What runs on a file's bytes before any decoder: the declared size, the
// structure walks and the metadata blocks.
void CheckBytes(const uint8_t* Data, size_t Size, const std::string& Name, TImageInfo& Info,
                std::vector<std::string>& Notes, int64_t MaxPixels, detail::TRelease Release = nullptr) {
    // Runs before the structure walk, so a picture over the limit is refused before the rest of
    // the file is looked at.
    const detail::TDeclared declared = detail::ReadDeclaredSize(Data, Size);
    if (declared.Known && TooLarge(declared.Width, declared.Height, MaxPixels))
        RefuseSize(Name, declared.Width, declared.Height, MaxPixels);
    if (declared.NeededBytes > int64_t(Size)) throw EImageFile(Name, "the file is truncated");
    // CheckStructure answers with a description of the problem, or an empty string when it finds
    // none.
    const std::string structure = detail::CheckStructure(Data, Size, Release);
    if (!structure.empty()) throw EImageFile(Name, structure);
    // A PNG's blocks come with its pixels from the PNG reader.
    if (detail::IsJpeg(Data, Size) || IsTiff(Data, Size) || IsWebp(Data, Size)) {
        const std::string problem = detail::ReadMetadata(Data, Size, Info);
        // Unreadable metadata costs only a note; the picture itself still loads.
        if (!problem.empty()) Notes.push_back("its EXIF, XMP or IPTC data could not be read (" + problem + ")");
    }
}

// Puts the decoded picture into Bitmap (pf8bit with its palette, pf32bit for
// a format with alpha, else pf24bit) with the notes of what was reduced.
// Done, when given, runs first: the caller drops what the decoder read
// before the bitmap's change notification makes its work buffer.
void Install(TBitmap& Bitmap, TSurface S, std::vector<platform::TColor> Palette, bool AlphaFormat,
             const TImageInfo& Info, std::vector<std::string>& Notes, const std::function<void()>& Done) {
    if (Done) Done();
    // The pixels in S have 8 bits already; the note tells what the file had, for example "16 bits
    // a channel reduced to 8".
    if (Info.BitsPerChannel > 8) Notes.push_back(std::to_string(Info.BitsPerChannel) + " bits a channel reduced to 8");
    if (Info.Frames > 1)
        Notes.push_back(std::to_string(Info.Frames) + (Info.Format == "tiff" ? " pages" : " frames") +
                        "; only the first is processed");
    // A palette takes precedence over alpha: a palette picture with transparency becomes pf8bit,
    // and its alpha plane stays in the image info.
    const auto format = Info.Palette ? platform::pf8bit : (AlphaFormat ? platform::pf32bit : platform::pf24bit);
    Bitmap.SetImage(std::move(S), format, std::move(Palette));
}

// Decodes a PNG after CheckBytes.
void DecodePng(const detail::TPngSource& Source, const std::string& Name, TBitmap& Bitmap, TImageInfo& Info,
               std::vector<std::string>& Notes, const std::function<void()>& Done = {}) {
    TSurface s;
    std::vector<platform::TColor> palette;
    detail::ReadPng(Source, Name, s, palette, Info);
    // Here the plane that was read decides on pf32bit, so ReadPng must have filled Info before
    // this call. Decode goes by the decoded image's format instead.
    Install(Bitmap, std::move(s), std::move(palette), !Info.Alpha.empty(), Info, Notes, Done);
}

// Decodes the picture Device holds into Bitmap, after CheckBytes.
void Decode(QIODevice& Device, const std::string& Name, TBitmap& Bitmap, TImageInfo& Info,
            std::vector<std::string>& Notes, int64_t MaxPixels, const std::function<void()>& Done = {}) {
    // Must exist before the reader does any work, as its messages supply the reasons and notes
    // below.
    detail::TMessageCapture capture;
    QImageReader reader(&Device);
    // Pixels stay as the file stores them. Turning them here would make the orientation kept with
    // the EXIF data wrong for the picture.
    reader.setAutoTransform(false);
    // The decoder's own idea of the size is held to the limit too, which covers formats whose size
    // CheckBytes could not read. An invalid size means the format does not tell it before
    // decoding.
    const QSize size = reader.size();
    if (size.isValid() && TooLarge(size.width(), size.height(), MaxPixels))
        RefuseSize(Name, size.width(), size.height(), MaxPixels);
    if (!reader.canRead())
        throw EImageFile(Name, capture.Messages().empty()
                                   ? "not a picture in a known format"
                                   : "the picture cannot be decoded (" + capture.Messages().front() + ")");
    Info.Format = CanonicalFormat(reader.format().toStdString());
    // Bound the decoder's own allocation as well, for formats that declare no
    // size up front (megabytes of 32-bit pixels).
    reader.setAllocationLimit(static_cast<int>(std::min<int64_t>(MaxPixels / (1 << 18) + 1, 1 << 30)));

    TSurface s;
    QImage image;
    const QImage::Format expected = reader.imageFormat();
    bool inPlace = false;
    // Only these two formats share the bitmap's layout, and the buffer can only be made when the
    // size is known beforehand.
    if (size.isValid() && (expected == QImage::Format_RGB32 || expected == QImage::Format_ARGB32)) {
        // Decode straight into the bitmap's pixels: no second picture.
        s.Width = size.width();
        s.Height = size.height();
        s.Pixels.resize(size_t(s.Width) * size_t(s.Height));
        QImage target(reinterpret_cast<uchar*>(s.Pixels.data()), s.Width, s.Height, s.Width * 4, expected);
        const bool ok = reader.read(&target);
        // A decoder may put an image of its own into target instead of filling the given one. Only
        // an unchanged address, format and size prove that the pixels landed in s.
        inPlace = ok && target.constBits() == reinterpret_cast<const uchar*>(s.Pixels.data()) &&
                  target.format() == expected && target.size() == size;
        // In place, the image shares the pixels and is kept for its metadata only.
        if (ok) image = target;
        // The unused buffer is freed, and the picture, if there is one, goes through Convert
        // further down.
        if (!inPlace) s = TSurface();
    } else {
        image = reader.read();
    }
    // The most telling reason is taken: truncation first, then the decoder's first message, then
    // Qt's general error text.
    if (image.isNull()) {
        const std::string reason =
            capture.SaysTruncated() ? "the file is truncated"
            : !capture.Messages().empty() ? "the picture cannot be decoded (" + capture.Messages().front() + ")"
                                          : "the picture cannot be decoded (" + reader.errorString().toStdString() + ")";
        throw EImageFile(Name, reason);
    }
    // Some decoders return a picture although the data ended early; that counts as a failure and
    // not as a note.
    if (capture.SaysTruncated()) throw EImageFile(Name, "the file is truncated");
    // Counted once the first frame is read, from the start of the file: the
    // TIFF plugin counts pages from wherever the device stands.
    const std::set<std::string> multi = {"gif", "tiff", "webp", "ico", "mng"};
    // Other formats keep the frame count they have. Qt answers 0 when it cannot tell the number,
    // hence the lower bound of 1. If the device cannot go back to its start, nothing is counted.
    if (multi.count(Info.Format) != 0 && Device.seek(0)) Info.Frames = std::max(1, reader.imageCount());
    // Checked on the result as well, because the size may have been unknown until now.
    if (TooLarge(image.width(), image.height(), MaxPixels))
        throw EImageFile(Name, "the picture is larger than the limit of " + std::to_string(MaxPixels) + " pixels");
    for (const auto& m : capture.Messages()) Notes.push_back("the decoder reported: " + m);

    Info.Width = image.width();
    Info.Height = image.height();
    // Qt gives every picture a resolution, its default (100 dots an inch)
    // when the file states none; only a stated one is kept.
    static const int defaultX = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
    static const int defaultY = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterY();
    if (Holds(Info.Format).Resolution && (image.dotsPerMeterX() != defaultX || image.dotsPerMeterY() != defaultY)) {
        Info.DotsPerMeterX = image.dotsPerMeterX();
        Info.DotsPerMeterY = image.dotsPerMeterY();
    }
    for (const QString& key : image.textKeys())
        if (!CarriedApart(key)) Info.Text.emplace_back(key.toStdString(), image.text(key).toStdString());
    // The profile's bytes are kept, not the colour space, so that Encode can give them to another
    // format.
    if (image.colorSpace().isValid()) {
        const QByteArray icc = image.colorSpace().iccProfile();
        Info.Icc.assign(icc.begin(), icc.end());
    }
    std::vector<platform::TColor> colours;
    // Asked now, because both branches below clear image before Install needs the answer.
    const bool hasAlpha = image.hasAlphaChannel();
    if (inPlace) {
        image = QImage();  // drop the view before the pixels move
        // The pixels still hold the alpha in their top bytes. Convert does this work for pictures
        // that were not decoded in place.
        if (expected == QImage::Format_ARGB32) SplitAlpha(s, Info);
    } else {
        Convert(image, s, Info, colours);
        image = QImage();
    }
    Install(Bitmap, std::move(s), std::move(colours), hasAlpha, Info, Notes, Done);
}

void LoadFromMemory(const uint8_t* Data, size_t Size, const std::string& Name, TBitmap& Bitmap, TImageInfo& Info,
                    std::vector<std::string>& Notes, int64_t MaxPixels, const std::function<void()>& Done = {}) {
    // The size is passed to Qt as an int below, so 2147483647 bytes is the most that fits.
    if (Size > static_cast<size_t>(std::numeric_limits<int>::max())) throw EImageFile(Name, "the file is too large");
    detail::TMessageCapture capture;
    CheckBytes(Data, Size, Name, Info, Notes, MaxPixels);
    if (detail::IsPng(Data, Size)) {
        detail::TPngSource source;
        source.Data = Data;
        source.Size = Size;
        DecodePng(source, Name, Bitmap, Info, Notes, Done);
        return;
    }
    QBuffer buffer;
    // fromRawData does not copy, so Data must stay alive until the buffer lets go of it in the
    // callback below.
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<int>(Size)));
    buffer.open(QIODevice::ReadOnly);
    // The order matters: the buffer drops its view of the bytes before Done runs, since Done may
    // free them.
    Decode(buffer, Name, Bitmap, Info, Notes, MaxPixels, [&] {
        buffer.close();
        buffer.setData(QByteArray());
        if (Done) Done();
    });
}

// Loads the regular file open on Fd (at its start, Size bytes long).
void LoadFromRegularFile(int Fd, int64_t Size, const std::string& Name, TBitmap& Bitmap, TImageInfo& Info,
                         std::vector<std::string>& Notes, int64_t MaxPixels) {
    bool png = false;
    {
        // The checks read a mapping of the file, released before decoding so
        // that its pages do not add to the picture's memory.
        detail::TMapping view(Fd, size_t(Size));
        // A file that cannot be mapped is read whole into memory instead and follows the same path
        // as a byte array.
        if (view.Data() == nullptr && Size > 0) {
            const std::vector<uint8_t> bytes = detail::ReadAll(Fd, Name);
            LoadFromMemory(bytes.data(), bytes.size(), Name, Bitmap, Info, Notes, MaxPixels);
            return;
        }
        detail::TMessageCapture capture;
        CheckBytes(view.Data(), view.Size(), Name, Info, Notes, MaxPixels, detail::TMapping::Release);
        png = detail::IsPng(view.Data(), view.Size());
    }
    // The block above has ended, so the mapping is gone. The checks read through it and not
    // through the descriptor, whose offset is therefore still at the start for the decoders.
    if (png) {
        detail::TPngSource source;
        source.Fd = Fd;
        DecodePng(source, Name, Bitmap, Info, Notes);
        return;
    }
    QFile file;
    // The caller owns Fd; without DontCloseHandle the QFile would close it on return.
    if (!file.open(Fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EImageFile(Name, file.errorString().toStdString());
    Decode(file, Name, Bitmap, Info, Notes, MaxPixels);
}

}  // namespace

// The alpha plane ends in the local info and is not handed out: the bitmap gets opaque pixels, and
// only pf32bit tells that the image had an alpha channel.
void FromQImage(const QImage& Image, TBitmap& Bitmap) {
    TSurface s;
    TImageInfo info;
    std::vector<platform::TColor> colours;
    Convert(Image, s, info, colours);
    const auto format = info.Palette ? platform::pf8bit
                                     : (Image.hasAlphaChannel() ? platform::pf32bit : platform::pf24bit);
    Bitmap.SetImage(std::move(s), format, std::move(colours));
}

QImage ToQImage(const TBitmap& Bitmap) {
    const auto& s = Bitmap.Surface();
    QImage img(s.Width, s.Height, QImage::Format_RGB32);
    for (int32_t y = 0; y < s.Height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // A copy, so the image does not depend on the bitmap afterwards. Qt expects the top byte
        // of RGB32 to be 0xFF.
        for (int32_t x = 0; x < s.Width; ++x) line[x] = s.At(x, y) | 0xFF000000u;
    }
    return img;
}

void LoadBitmapFromFile(const std::string& Path, TBitmap& Bitmap, TImageInfo& Info, std::vector<std::string>& Notes,
                        int64_t MaxPixels) {
    // Filled aside and handed over after success: Info is then replaced, while Notes is added to
    // and keeps what it held.
    TImageInfo info;
    std::vector<std::string> notes;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // ":/" alone.
    if (Path.rfind(":/", 0) == 0) {
        // A resource compiled into the program, which only Qt can open.
        QFile resource(QString::fromStdString(Path));
        if (!resource.open(QIODevice::ReadOnly)) throw EImageFile(Path, "no such file");
        const QByteArray bytes = resource.readAll();
        LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), Path, Bitmap, info,
                       notes, MaxPixels);
        Info = std::move(info);
        Notes.insert(Notes.end(), notes.begin(), notes.end());
        return;
    }
    int64_t size = 0;
    const detail::TFd fd = detail::OpenForReading(Path, size);
    LoadFromRegularFile(fd.Get(), size, Path, Bitmap, info, notes, MaxPixels);
    Info = std::move(info);
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

void LoadBitmapFromFile(const std::string& Path, TBitmap& Bitmap, int64_t MaxPixels) {
    TImageInfo info;
    std::vector<std::string> notes;
    LoadBitmapFromFile(Path, Bitmap, info, notes, MaxPixels);
}

void LoadBitmapFromBytes(const void* Data, size_t Size, TBitmap& Bitmap, TImageInfo& Info,
                         std::vector<std::string>& Notes, int64_t MaxPixels, const std::string& Name) {
    TImageInfo info;
    std::vector<std::string> notes;
    LoadFromMemory(static_cast<const uint8_t*>(Data), Size, Name, Bitmap, info, notes, MaxPixels);
    Info = std::move(info);
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

void LoadBitmapFromBytes(const void* Data, size_t Size, TBitmap& Bitmap, int64_t MaxPixels, const std::string& Name) {
    TImageInfo info;
    std::vector<std::string> notes;
    LoadBitmapFromBytes(Data, Size, Bitmap, info, notes, MaxPixels, Name);
}

void LoadBitmapFromDescriptor(int Fd, TBitmap& Bitmap, TImageInfo& Info, std::vector<std::string>& Notes,
                              int64_t MaxPixels, const std::string& Name) {
    // A regular file (standard input redirected from one) is read like one:
    // mapped for the checks, never held whole in memory.
    struct stat st {};
    // The offset must be 0 because the checks map the file from its beginning. A descriptor
    // already read in part, and a pipe, where lseek fails, are read from where they stand by
    // ReadAll below.
    if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(Fd, 0, SEEK_CUR) == 0) {
        TImageInfo info;
        std::vector<std::string> notes;
        LoadFromRegularFile(Fd, st.st_size, Name, Bitmap, info, notes, MaxPixels);
        Info = std::move(info);
        Notes.insert(Notes.end(), notes.begin(), notes.end());
        return;
    }
    std::vector<uint8_t> bytes = detail::ReadAll(Fd, Name);
    if (bytes.empty()) throw EImageFile(Name, "the input is empty");
    TImageInfo info;
    std::vector<std::string> notes;
    // The callback frees the input before the bitmap makes its work buffer. It swaps with an empty
    // vector because clear() would keep the memory.
    LoadFromMemory(bytes.data(), bytes.size(), Name, Bitmap, info, notes, MaxPixels,
                   [&] { std::vector<uint8_t>().swap(bytes); });
    Info = std::move(info);
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

std::vector<uint8_t> EncodeBitmapAsBmp(const TBitmap& Bitmap) {
    // EncodeBmp24 relies on a picture with pixels. There is no file name to report here, so the
    // message stands alone.
    if (Bitmap.Empty()) throw EImageFile("Cannot encode the picture: it is empty.");
    return EncodeBmp24(Bitmap);
}

namespace {

// Encodes Bitmap in Format onto Fd, appending notes for what is dropped.
void Encode(int Fd, const std::string& Name, const std::string& Format, const TBitmap& Bitmap, const TImageInfo& Info,
            std::vector<std::string>& Notes, const TSaveOptions& Options) {
    const TSurface& s = Bitmap.Surface();
    const THolds holds = Holds(Format);
    const std::string upper = Format == "webp" ? "WebP" : Upper(Format);

    // What is carried, and a note for what is not.
    const bool alphaFits = Info.Alpha.size() == s.Pixels.size() && !Info.Alpha.empty();
    // The plane has one byte a pixel of the picture as loaded. Loaded at 100 x 100 it has 10000,
    // which no longer matches a picture scaled to 50 x 50 with 2500.
    if (!Info.Alpha.empty() && !alphaFits) Notes.push_back("the alpha channel was dropped: the picture changed size");
    const bool alpha = alphaFits && holds.Alpha;
    // Info.Grey tells what the source was; AllGrey makes sure an operation has not brought in
    // colour since. It comes last because it may walk every pixel.
    const bool grey = Info.Grey && holds.Grey && AllGrey(s);
    // Gathered into a single note, such as "WebP cannot hold the resolution and text; dropped".
    std::vector<std::string> dropped;
    if (alphaFits && !holds.Alpha) dropped.push_back("an alpha channel");
    if (Info.DotsPerMeterX > 0 && !holds.Resolution) dropped.push_back("the resolution");
    if (!Info.Text.empty() && !holds.Text) dropped.push_back("text");
    if (!Info.Icc.empty() && !holds.Icc) dropped.push_back("an ICC profile");
    if (!Info.Exif.empty() && !holds.Meta.Exif)
        dropped.push_back(Info.Orientation > 1 ? "EXIF data (with orientation " + std::to_string(Info.Orientation) + ")"
                                               : "EXIF data");
    if (!Info.Xmp.empty() && !holds.Meta.Xmp) dropped.push_back("XMP data");
    if (!Info.Iptc.empty() && !holds.Meta.Iptc) dropped.push_back("IPTC data");
    if (!dropped.empty()) Notes.push_back(upper + " cannot hold " + JoinList(dropped) + "; dropped");

    if (Format == "bmp") {
        WriteBmp24(Fd, Name, Bitmap, Info.DotsPerMeterX, Info.DotsPerMeterY);
        return;
    }
    if (Format == "png") {
        detail::TPngContent content;
        content.Grey = grey;
        // A pointer into Info and not a copy; null tells WritePng to write no alpha.
        content.Alpha = alpha ? &Info.Alpha : nullptr;
        // A negative level means none was given. Quality and the TIFF compression below follow the
        // same rule.
        content.Level = Options.Compression >= 0 ? Options.Compression : kDefaultPngCompression;
        detail::WritePng(Fd, Name, Bitmap, Info, content);
        return;
    }

    QImage image;
    // Alpha is tested first, so a grey picture with transparency is written as ARGB32: the 8-bit
    // grey format has no room for it.
    if (alpha) {
        image = QImage(s.Width, s.Height, QImage::Format_ARGB32);
        for (int32_t y = 0; y < s.Height; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const size_t row = size_t(y) * size_t(s.Width);
            for (int32_t x = 0; x < s.Width; ++x)
                line[x] = (s.Pixels[row + size_t(x)] & 0xFFFFFFu) | uint32_t(Info.Alpha[row + size_t(x)]) << 24;
        }
    } else if (grey) {
        image = QImage(s.Width, s.Height, QImage::Format_Grayscale8);
        for (int32_t y = 0; y < s.Height; ++y) {
            uchar* line = image.scanLine(y);
            const size_t row = size_t(y) * size_t(s.Width);
            // The cast keeps the low byte, blue, which equals the other two because AllGrey has
            // passed.
            for (int32_t x = 0; x < s.Width; ++x) line[x] = uchar(s.Pixels[row + size_t(x)]);
        }
    } else {
        // A view of the bitmap's own pixels: the encoder reads them in place.
        image = QImage(reinterpret_cast<const uchar*>(s.Pixels.data()), s.Width, s.Height, s.Width * 4,
                       QImage::Format_RGB32);
    }
    if (holds.Resolution && Info.DotsPerMeterX > 0 && Info.DotsPerMeterY > 0) {
        image.setDotsPerMeterX(Info.DotsPerMeterX);
        image.setDotsPerMeterY(Info.DotsPerMeterY);
    }
    if (holds.Text)
        for (const auto& [key, value] : Info.Text) image.setText(QString::fromStdString(key), QString::fromStdString(value));
    if (holds.Icc && !Info.Icc.empty()) {
        const QColorSpace cs = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(Info.Icc.data()),
                                                                      static_cast<int>(Info.Icc.size())));
        if (cs.isValid())
            image.setColorSpace(cs);
        else
            Notes.push_back("the ICC profile could not be carried: the encoder does not take it");
    }

    // A kind is written only when the format can hold it and the picture has it. If none is left,
    // the encoder can write straight to the descriptor.
    detail::TMetadataKinds meta;
    meta.Exif = holds.Meta.Exif && !Info.Exif.empty();
    meta.Xmp = holds.Meta.Xmp && !Info.Xmp.empty();
    meta.Iptc = holds.Meta.Iptc && !Info.Iptc.empty();
    detail::TFdWriter direct(Fd);
    // In memory when the metadata library must rewrite the file, or when
    // the encoder seeks and the descriptor cannot.
    const bool inMemory = meta.Any() || (Format == "tiff" && direct.isSequential());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QIODevice& device = inMemory ? static_cast<QIODevice&>(buffer) : direct;
    QImageWriter writer(&device, QByteArray::fromStdString(Format));
    writer.setQuality(Options.Quality >= 0 ? Options.Quality : kDefaultQuality);
    if (Format == "tiff") writer.setCompression(Options.Compression >= 0 ? Options.Compression : kDefaultTiffCompression);
    if (!writer.write(image)) {
        // A failed write on the descriptor is the real cause, so its system error is preferred to
        // the encoder's message.
        if (direct.Error() != 0) throw EImageFile(Name, detail::SystemError(direct.Error()));
        throw EImageFile(Name, "cannot encode the picture (" + writer.errorString().toStdString() + ")");
    }
    // Releases the image's memory, if it has its own, before the metadata step needs room for the
    // file.
    image = QImage();
    if (!inMemory) {
        // Bytes may still be waiting in the writer, so an error such as a full disk can show up
        // only here.
        if (!direct.Flush()) throw EImageFile(Name, detail::SystemError(direct.Error()));
        return;
    }
    // Shares the encoded bytes with the buffer; emptying the buffer afterwards leaves this as
    // their only holder.
    const QByteArray file = buffer.buffer();
    buffer.close();
    buffer.setData(QByteArray());
    if (meta.Any()) {
        bool written = false;
        int error = 0;
        const std::string problem = detail::WriteWithMetadata(Fd, file, Info, meta, written, error);
        // Three outcomes: a system error is thrown, a written file is finished, and otherwise the
        // library refused the data. In that last case the picture is still saved below without its
        // metadata, with a note.
        if (error != 0) throw EImageFile(Name, detail::SystemError(error));
        if (written) return;
        Notes.push_back("the EXIF, XMP or IPTC data could not be written (" + problem + ")");
    }
    // Reached by files encoded in memory: those whose metadata was refused, and TIFF going to a
    // descriptor that cannot seek.
    if (!detail::WriteAll(Fd, file.constData(), size_t(file.size()))) throw EImageFile(Name, detail::SystemError(errno));
}

std::string CheckSaveArguments(const std::string& Name, const std::string& Format, const TBitmap& Bitmap,
                               const TSaveOptions& Options) {
    if (Bitmap.Empty()) throw EImageFile(Name, "the picture is empty");
    if (Format.empty()) throw EImageFile(Name, "no format given (the name has no extension)");
    if (!CanWriteFormat(Format)) throw EImageFile(Name, "unknown picture format '." + Format + "'");
    const std::string format = CanonicalFormat(Format);
    // -1 passes as "not given"; Encode then puts the default in its place.
    if (Options.Quality > 100 || Options.Quality < -1)
        throw EImageFile(Name, "the quality " + std::to_string(Options.Quality) + " is not within 0..100");
    // TIFF accepts only 0 or 1, the other formats 0 to 9. The limit depends on the canonical name,
    // so "tif" must have become "tiff" before this line.
    const int maxCompression = format == "tiff" ? 1 : 9;
    if (Options.Compression > maxCompression || Options.Compression < -1)
        throw EImageFile(Name, "the compression " + std::to_string(Options.Compression) + " is not within 0.." +
                                   std::to_string(maxCompression));
    return format;
}

}  // namespace

void SaveBitmapToFile(const std::string& Path, const TBitmap& Bitmap, const TImageInfo& Info,
                      std::vector<std::string>& Notes, const TSaveOptions& Options) {
    detail::RefuseNonRegular(Path);
    // An explicit format wins over the file name's extension. The arguments are checked before the
    // output file is opened, so a wrong one leaves nothing behind.
    const std::string format =
        CheckSaveArguments(Path, Options.Format.empty() ? Extension(Path) : Options.Format, Bitmap, Options);
    detail::TMessageCapture capture;
    std::vector<std::string> notes;
    detail::TAtomicFile file(Path);
    Encode(file.Fd(), Path, format, Bitmap, Info, notes, Options);
    // Reached only when Encode has not thrown, so a failed encoding is never committed. The notes
    // follow last and describe a file that was really written.
    file.Commit();
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

void SaveBitmapToFile(const std::string& Path, const TBitmap& Bitmap) {
    std::vector<std::string> notes;
    SaveBitmapToFile(Path, Bitmap, TImageInfo(), notes);
}

void SaveBitmapToDescriptor(int Fd, const TBitmap& Bitmap, const TImageInfo& Info, std::vector<std::string>& Notes,
                            const TSaveOptions& Options, const std::string& Name) {
    // There is no path to take an extension from, so Options.Format must be set; an empty one is
    // refused.
    const std::string format = CheckSaveArguments(Name, Options.Format, Bitmap, Options);
    detail::TMessageCapture capture;
    // Notes go straight into the caller's list here, so those added before a failure remain in it.
    Encode(Fd, Name, format, Bitmap, Info, Notes, Options);
}

std::vector<TImageFormat> ImageFormats() {
    InstallImageMessageHandler();
    std::vector<TImageFormat> formats;
    // Finds the entry of that name or adds one, so a format both read and written appears once.
    // The reference is valid only until the next entry is added; each use below ends within its
    // statement.
    const auto entry = [&](const std::string& Name) -> TImageFormat& {
        for (auto& f : formats)
            if (f.Name == Name) return f;
        formats.push_back({Name});
        return formats.back();
    };
    for (const QByteArray& f : QImageReader::supportedImageFormats()) entry(Lower(f.toStdString())).Read = true;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) entry(Lower(f.toStdString())).Write = true;
    // BMP and PNG are written without Qt's writer, so they count as writable even if Qt does not
    // list them. CanWriteFormat names the same two and must be kept in step.
    entry("bmp").Write = true;
    entry("png").Write = true;  // written through libspng
    std::sort(formats.begin(), formats.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
    return formats;
}

bool CanWriteFormat(const std::string& Format) {
    // Only case and one leading dot are smoothed out; "jpg" is looked up in Qt's list as it stands
    // and not as "jpeg".
    const std::string f = Lower(!Format.empty() && Format[0] == '.' ? Format.substr(1) : Format);
    if (f.empty()) return false;
    if (f == "bmp" || f == "png") return true;
    return QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(f));
}

}  // namespace qtbridge
