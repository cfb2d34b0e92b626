// The PNG writer: every colour type and level decodes, through our decoder
// and Qt's, to the pixels and side data written, on pictures of one deflate
// chunk and of many; the bytes do not depend on the thread count; the
// chunked stream is as small as one stream; failures leave nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>

#include <glarion/imagefile.h>

#include "rowbands.h"

namespace {

uint32_t BE32(const uint8_t* P) { return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]; }

// A PNG file taken apart: its chunk types in order (CRCs checked), the
// IHDR fields and the image data joined.
struct TChunks {
    std::vector<std::string> Types;
    uint32_t Width = 0, Height = 0;
    int ColourType = -1;
    std::vector<uint8_t> Idat;
};

TChunks Chunks(const std::vector<uint8_t>& F) {
    TChunks c;
    EXPECT_EQ(std::memcmp(F.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    for (size_t at = 8; at + 12 <= F.size();) {
        const uint32_t n = BE32(&F[at]);
        const std::string type(reinterpret_cast<const char*>(&F[at + 4]), 4);
        EXPECT_LE(at + 12 + n, F.size());
        EXPECT_EQ(crc32(0, &F[at + 4], 4 + n), BE32(&F[at + 8 + n])) << type;
        if (c.Types.empty() || c.Types.back() != type) c.Types.push_back(type);
        if (type == "IHDR") {
            c.Width = BE32(&F[at + 8]);
            c.Height = BE32(&F[at + 12]);
            c.ColourType = F[at + 17];
        }
        if (type == "IDAT") c.Idat.insert(c.Idat.end(), &F[at + 8], &F[at + 8 + n]);
        at += 12 + n;
    }
    return c;
}

// The image data inflated as one zlib stream (its Adler-32 checked); throws
// when it is not one whole stream of exactly Size bytes.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& Z, size_t Size) {
    std::vector<uint8_t> out(Size + 1);
    z_stream s{};
    inflateInit(&s);
    s.next_in = const_cast<Bytef*>(Z.data());
    s.avail_in = uInt(Z.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int r = inflate(&s, Z_FINISH);
    const size_t got = out.size() - s.avail_out, left = s.avail_in;
    inflateEnd(&s);
    if (r != Z_STREAM_END || got != Size || left != 0) throw std::runtime_error("not one zlib stream of the rows");
    out.resize(Size);
    return out;
}

// The deflated size of Data in one stream with the settings a --compression
// level stands for.
size_t OneStream(const std::vector<uint8_t>& Data, int Compression) {
    const int level = Compression <= 2 ? std::min(Compression, 1) * 6 : Compression;
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, 15, 8, Compression <= 2 ? Z_RLE : Z_FILTERED);
    std::vector<uint8_t> out(deflateBound(&s, uLong(Data.size())));
    s.next_in = const_cast<Bytef*>(Data.data());
    s.avail_in = uInt(Data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    const size_t n = s.total_out;
    deflateEnd(&s);
    return n;
}

std::string QtPng(const QImage& Image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&buffer, "PNG"));
    return bytes.toStdString();
}

// A small hash for the noisy parts of the pictures.
uint32_t Noise(int X, int Y) {
    uint32_t h = uint32_t(X) * 0x9E3779B1u ^ uint32_t(Y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// Rows of smooth gradients, flat areas and noise, so that every filter type
// wins somewhere.
QImage Picture(int W, int H, QImage::Format Format) {
    QImage q(W, H, QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const bool noisy = (y / 40) % 5 == 4;
            const uint32_t n = noisy ? Noise(x, y) : 0;
            const int r = (x * 2 + y) & 255, g = noisy ? int(n & 255) : (x ^ y) & 255, b = (y / 3) & 255;
            const int a = (x / 10) % 3 == 0 ? 255 : (x + 3 * y + int(n >> 8)) & 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    if (Format == QImage::Format_Grayscale8 || Format == QImage::Format_RGB32) return q.convertToFormat(Format);
    if (Format != QImage::Format_Indexed8) return q;
    QImage p(W, H, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i) colours.push_back(qRgba(i, 255 - i, (i * 7) & 255, i % 4 == 0 ? 255 - i : 255));
    p.setColorTable(colours);
    for (int y = 0; y < H; ++y) {
        uchar* row = p.scanLine(y);
        for (int x = 0; x < W; ++x) row[x] = uchar((y / 40) % 5 == 4 ? Noise(x, y) & 255 : (x / 4 + y / 8) & 255);
    }
    return p;
}

// Where two ARGB32 pictures' pixels differ first, or "" (their colour
// spaces aside).
std::string Mismatch(const QImage& A, const QImage& B) {
    if (A.size() != B.size()) return "the sizes differ";
    for (int y = 0; y < A.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
        for (int x = 0; x < A.width(); ++x)
            if (a[x] != b[x])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a[x]) + " for " +
                       std::to_string(b[x]);
    }
    return "";
}

struct TPicture {
    platform::TBitmap Bitmap;
    imagefile::TImageInfo Info;
    QImage Expected;  // ARGB32, as every decoder must give it back
};

enum TKind { kRgb, kRgba, kGrey, kGreyAlpha, kPalette, kPaletteAlpha };
const char* const kKindNames[] = {"rgb", "rgba", "grey", "grey+alpha", "palette", "palette+alpha"};

// A picture of Kind through Qt's PNG writer and our reader (the palette
// kept), with text, resolution, ICC and EXIF on it.
void Make(TKind Kind, int W, int H, TPicture& P) {
    QImage q = Picture(W, H,
                       Kind == kRgb                               ? QImage::Format_RGB32
                       : Kind == kGrey || Kind == kGreyAlpha      ? QImage::Format_Grayscale8
                       : Kind == kPalette || Kind == kPaletteAlpha ? QImage::Format_Indexed8
                                                                  : QImage::Format_ARGB32);
    if (Kind == kPalette) {
        QList<QRgb> opaque = q.colorTable();
        for (QRgb& c : opaque) c |= 0xFF000000u;
        q.setColorTable(opaque);
    }
    const std::string png = QtPng(q);
    std::vector<std::string> notes;
    imagefile::LoadBitmapFromBytes(png.data(), png.size(), P.Bitmap, P.Info, notes);
    P.Expected = q.convertToFormat(QImage::Format_ARGB32);
    if (Kind == kGreyAlpha) {
        P.Info.Alpha.resize(size_t(W) * size_t(H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t a = uint8_t(Noise(x, y) >> 3);
                P.Info.Alpha[size_t(y) * size_t(W) + size_t(x)] = a;
                auto* e = reinterpret_cast<QRgb*>(P.Expected.scanLine(y)) + x;
                *e = (*e & 0xFFFFFFu) | uint32_t(a) << 24;
            }
    }
    P.Info.Text = {{"Title", "Rows in chunks"}, {"Comment", "zweite Zeile \xC3\xA4"}};
    P.Info.DotsPerMeterX = 3780;
    P.Info.DotsPerMeterY = 2835;
    // An RGB profile: PNG allows none on grey pictures.
    if (Kind != kGrey && Kind != kGreyAlpha) {
        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        P.Info.Icc.assign(icc.begin(), icc.end());
    }
    P.Info.Exif = {'M', 'M', 0, '*', 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
}

std::vector<uint8_t> Save(const TPicture& P, int Compression) {
    imagefile::TSaveOptions o;
    o.Format = "png";
    o.Compression = Compression;
    std::vector<std::string> notes;
    auto bytes = imagefile::SaveBitmapToBytes(P.Bitmap, P.Info, notes, o);
    EXPECT_TRUE(notes.empty()) << notes.front();
    return bytes;
}

// The thread count of the bands for a scope.
class TThreads {
public:
    explicit TThreads(int32_t N) : FSaved(platform::BandThreadCount()) { platform::SetBandThreadCount(N); }
    ~TThreads() { platform::SetBandThreadCount(FSaved); }

private:
    int32_t FSaved;
};

// The writer deflates chunks of whole rows of at least 1 MiB of filtered
// data: 512 x 4200 gives 3 chunks for grey and 9 for RGBA; 37 x 23 one.
constexpr size_t kChunk = size_t(1) << 20;
constexpr int kBigW = 512, kBigH = 4200;

}  // namespace

TEST(PngWriter, EveryColourTypeAndLevelDecodesToItsPixelsAndSideData) {
    const TThreads threads(4);
    const std::map<TKind, int> colourType = {{kRgb, 2}, {kRgba, 6}, {kGrey, 0}, {kGreyAlpha, 4}, {kPalette, 3},
                                             {kPaletteAlpha, 3}};
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{kBigW, kBigH}}) {
        for (const auto& [kind, type] : colourType) {
            TPicture p;
            Make(kind, w, h, p);
            for (int level = 0; level <= 9; ++level) {
                // Many chunks: the run-length levels, the default, and (slow
                // on these rows) the highest for one colour type.
                if (w == kBigW && level > 2 && level != 6 && (level != 9 || kind != kRgb)) continue;
                SCOPED_TRACE(std::string(kKindNames[kind]) + " " + std::to_string(w) + " level " + std::to_string(level));
                const std::vector<uint8_t> file = Save(p, level);
                const TChunks c = Chunks(file);
                EXPECT_EQ(c.ColourType, type);
                const std::vector<std::string> order = {"IHDR", "iCCP", "PLTE", "tRNS", "pHYs", "iTXt", "eXIf", "IDAT", "IEND"};
                std::vector<std::string> expected;
                for (const auto& t : order)
                    if ((t != "PLTE" || type == 3) && (t != "tRNS" || kind == kPaletteAlpha) &&
                        (t != "iCCP" || !p.Info.Icc.empty()))
                        expected.push_back(t);
                EXPECT_EQ(c.Types, expected);

                // Our decoder: the same work buffer, alpha, kind and side data.
                platform::TBitmap back;
                imagefile::TImageInfo info;
                std::vector<std::string> notes;
                imagefile::LoadBitmapFromBytes(file.data(), file.size(), back, info, notes);
                EXPECT_TRUE(notes.empty()) << notes.front();
                ASSERT_EQ(back.Width(), w);
                ASSERT_EQ(back.Height(), h);
                for (int y = 0; y < h; ++y)
                    ASSERT_EQ(std::memcmp(back.Row(y), p.Bitmap.Row(y), size_t(w) * 3), 0) << "row " << y;
                EXPECT_EQ(info.Alpha, p.Info.Alpha);
                EXPECT_EQ(info.Palette, type == 3);
                EXPECT_EQ(info.Grey, kind == kGrey || kind == kGreyAlpha);
                EXPECT_EQ(info.Text, p.Info.Text);
                EXPECT_EQ(info.Icc, p.Info.Icc);
                EXPECT_EQ(info.Exif, p.Info.Exif);
                EXPECT_EQ(info.DotsPerMeterX, 3780);
                EXPECT_EQ(info.DotsPerMeterY, 2835);

                // Qt's decoder: the same colours and alphas.
                QImage qt;
                ASSERT_TRUE(qt.loadFromData(file.data(), int(file.size()), "PNG"));
                EXPECT_EQ(Mismatch(qt.convertToFormat(QImage::Format_ARGB32), p.Expected), "");

                // One zlib stream of every row, about as small as one deflate
                // stream of the same rows, exactly as small with one chunk.
                const size_t channels = type == 3 ? 1 : type == 0 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
                const size_t rowBytes = size_t(w) * channels + 1;
                const std::vector<uint8_t> rows = Inflate(c.Idat, size_t(h) * rowBytes);
                const size_t one = OneStream(rows, level);
                if (size_t(h) * rowBytes <= kChunk)
                    EXPECT_EQ(c.Idat.size(), one);
                else
                    EXPECT_LE(double(c.Idat.size()), 1.01 * double(one));
            }
        }
    }
}

TEST(PngWriter, OneThreadAndFourGiveTheSameBytes) {
    for (const TKind kind : {kRgb, kGrey, kPaletteAlpha}) {
        TPicture p;
        Make(kind, kBigW, kBigH, p);
        for (const int level : {1, 6}) {
            SCOPED_TRACE(std::string(kKindNames[kind]) + " level " + std::to_string(level));
            std::vector<uint8_t> one, four;
            {
                const TThreads threads(1);
                one = Save(p, level);
            }
            const int64_t pooled = platform::PooledPasses();
            {
                const TThreads threads(4);
                four = Save(p, level);
            }
            EXPECT_GT(platform::PooledPasses(), pooled) << "four threads ran the chunks";
            EXPECT_EQ(one, four);
        }
    }
}

// The sum of |filtered byte| (read as signed) of row Cur filtered with
// Type against Prev, Bpp bytes a pixel.
uint64_t FilteredSum(int Type, const std::vector<uint8_t>& Cur, const std::vector<uint8_t>& Prev, size_t Bpp) {
    uint64_t sum = 0;
    for (size_t i = 0; i < Cur.size(); ++i) {
        const int a = i >= Bpp ? Cur[i - Bpp] : 0, b = Prev[i], c = i >= Bpp ? Prev[i - Bpp] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
        const auto v = int8_t(uint8_t(Cur[i] - predicted[Type]));
        sum += uint64_t(std::abs(int(v)));
    }
    return sum;
}

TEST(PngWriter, LevelsChooseTheFilters) {
    // Level 0 leaves every row unfiltered, 1 filters every one with Up,
    // 2..9 give each the filter of least sum, ties to the lowest type; on
    // three chunks of RGB rows, each chunk's first row filtered against
    // the row above it.
    TPicture p;
    Make(kRgb, 512, 1800, p);
    const size_t rowBytes = 512 * 3;
    std::vector<std::vector<uint8_t>> raw(1800, std::vector<uint8_t>(rowBytes));
    for (int y = 0; y < 1800; ++y)
        for (size_t x = 0; x < 512; ++x)
            for (size_t k = 0; k < 3; ++k) raw[size_t(y)][3 * x + k] = p.Bitmap.Row(y)[3 * x + 2 - k];
    const std::vector<uint8_t> zero(rowBytes, 0);
    std::vector<int> best(1800);
    std::map<int, int> kinds;
    for (size_t y = 0; y < 1800; ++y) {
        uint64_t least = UINT64_MAX;
        for (int t = 0; t < 5; ++t) {
            const uint64_t sum = FilteredSum(t, raw[y], y > 0 ? raw[y - 1] : zero, 3);
            if (sum < least) {
                least = sum;
                best[y] = t;
            }
        }
        ++kinds[best[y]];
    }
    ASSERT_GE(kinds.size(), 4u) << "the rows make most filters win somewhere";
    for (const int level : {0, 1, 2, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<uint8_t> rows = Inflate(Chunks(Save(p, level)).Idat, 1800 * (rowBytes + 1));
        for (size_t y = 0; y < 1800; ++y) {
            const int expected = level == 0 ? 0 : level == 1 ? 2 : best[y];
            ASSERT_EQ(rows[y * (rowBytes + 1)], expected) << "row " << y;
        }
    }
}

TEST(PngWriter, ChunksReachBackIntoTheRowsBeforeThem) {
    // Noise repeating every 10 rows: a chunk deflates its first rows as
    // matches into the rows before it, which the dictionary must hold
    // exactly as the chunk before wrote them.
    const TThreads threads(4);
    QImage q(512, 2400, QImage::Format_RGB32);
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) {
            const uint32_t n = Noise(x, y % 10);
            reinterpret_cast<QRgb*>(q.scanLine(y))[x] = qRgb(int(n & 255), int(n >> 8 & 255), int(n >> 16 & 255));
        }
    TPicture p;
    const std::string png = QtPng(q);
    std::vector<std::string> notes;
    imagefile::LoadBitmapFromBytes(png.data(), png.size(), p.Bitmap, p.Info, notes);
    for (const int level : {3, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<uint8_t> file = Save(p, level);
        QImage back;
        ASSERT_TRUE(back.loadFromData(file.data(), int(file.size()), "PNG"));
        EXPECT_EQ(Mismatch(back.convertToFormat(QImage::Format_ARGB32), q.convertToFormat(QImage::Format_ARGB32)), "");
        // Without the rows before, each of the 3 later chunks would hold its
        // first 10 rows of noise whole, doubling the file. (Rows this
        // repetitive, 75 to 1, leave deflate's fast levels a few per cent
        // off one stream: the matcher restarts at each chunk.)
        const std::vector<uint8_t> idat = Chunks(file).Idat;
        EXPECT_LE(double(idat.size()), 1.1 * double(OneStream(Inflate(idat, 2400 * (512 * 3 + 1)), level)));
    }
}

TEST(PngWriter, RefusalsAndFailuresWriteNothing) {
    const TThreads threads(4);
    TPicture p;
    Make(kRgb, kBigW, kBigH, p);
    imagefile::TSaveOptions o;
    o.Format = "png";
    // Side data PNG cannot hold is refused before a byte is written.
    const struct {
        std::string Key;
        std::vector<uint8_t> Exif;
        const char* Reason;
    } refused[] = {
        {" Title", p.Info.Exif, "invalid tEXt keyword"},
        {"Two  spaces", p.Info.Exif, "invalid tEXt keyword"},
        {"Tab\tbed", p.Info.Exif, "invalid tEXt keyword"},
        {"No\xA0" "break", p.Info.Exif, "invalid tEXt keyword"},
        {"Title", {'E', 'x', 'i', 'f'}, "invalid eXIf chunk"},
    };
    const std::string path = ::testing::TempDir() + "png-writer-refused.png";
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Reason);
        imagefile::TImageInfo info = p.Info;
        info.Text = {{r.Key, "x"}};
        info.Exif = r.Exif;
        std::vector<std::string> notes;
        try {
            imagefile::SaveBitmapToFile(path, p.Bitmap, info, notes, o);
            ADD_FAILURE() << "written";
        } catch (const imagefile::EImageFile& e) {
            EXPECT_EQ(e.Reason(), std::string("the picture cannot be decoded (") + r.Reason + ")");
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // A keyword past 79 characters is cut, an empty one is "Comment"; an
    // empty text is written too.
    p.Info.Text = {{std::string(100, 'k'), "long"}, {"", "none"}, {"Empty", ""}};
    std::vector<std::string> notes;
    const auto file = imagefile::SaveBitmapToBytes(p.Bitmap, p.Info, notes, o);
    platform::TBitmap back;
    imagefile::TImageInfo info;
    imagefile::LoadBitmapFromBytes(file.data(), file.size(), back, info, notes);
    EXPECT_EQ(info.Text, (std::vector<std::pair<std::string, std::string>>{
                             {std::string(79, 'k'), "long"}, {"Comment", "none"}, {"Empty", ""}}));

    // A write error or a stop between chunks, while other chunks are being
    // deflated, ends the save with its own error.
    const int full = ::open("/dev/full", O_WRONLY);
    if (full >= 0) {
        try {
            imagefile::SaveBitmapToDescriptor(full, p.Bitmap, p.Info, notes, o, "-");
            ADD_FAILURE() << "written";
        } catch (const imagefile::EImageFile& e) {
            EXPECT_EQ(e.Message(), "-: " + std::string(std::strerror(ENOSPC)) + ".");
        }
        ::close(full);
    }
    std::atomic<int> steps{0};
    imagefile::SetStepCheck([&] {
        if (++steps == 5) throw std::range_error("stopped");
    });
    EXPECT_THROW(imagefile::SaveBitmapToFile(path, p.Bitmap, p.Info, notes, o), std::range_error);
    imagefile::SetStepCheck({});
    EXPECT_FALSE(std::filesystem::exists(path));
}
