// BMP: Windows and OS/2 headers, palettes of 1, 4 and 8 bits, RLE4 and RLE8,
// 16, 24 and 32 bits with bit-field masks; written as 24-bit uncompressed
// bottom-up files whose pixel array is exactly the 24-bit work buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "handlers.h"

namespace imagefile::detail {

namespace {

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct TMask {
    uint32_t Mask = 0;
    int Shift = 0, Bits = 0;
    uint8_t Get(uint32_t V) const { return Bits == 0 ? 0 : Scale((V & Mask) >> Shift, std::min(Bits, 16)); }
};

TMask MakeMask(uint32_t Mask) {
    TMask m;
    m.Mask = Mask;
    if (Mask == 0) return m;
    while (((Mask >> m.Shift) & 1) == 0) ++m.Shift;
    while (m.Shift + m.Bits < 32 && ((Mask >> (m.Shift + m.Bits)) & 1) != 0) ++m.Bits;
    // A mask wider than 16 bits keeps its top 16.
    if (m.Bits > 16) {
        m.Shift += m.Bits - 16;
        m.Bits = 16;
        m.Mask = 0xFFFFu << m.Shift;
    }
    return m;
}

struct THeader {
    int64_t Width = 0, Height = 0;
    bool TopDown = false;
    uint32_t Bits = 0, Compression = 0, Offset = 0, HeaderSize = 0, Colours = 0;
    TMask Red, Green, Blue, Alpha;
};

void DefaultMasks(THeader& H) {
    if (H.Bits == 16) {
        H.Red = MakeMask(0x7C00);
        H.Green = MakeMask(0x03E0);
        H.Blue = MakeMask(0x001F);
    } else {
        H.Red = MakeMask(0xFF0000);
        H.Green = MakeMask(0x00FF00);
        H.Blue = MakeMask(0x0000FF);
    }
}

// The masks of a bit-field BMP: in the header from version 4 on (52 bytes
// and more), else in the 12 or 16 bytes that follow it.
bool ReadMasks(const uint8_t* D, size_t N, THeader& H) {
    const size_t at = 14 + 40;
    const bool alpha = H.Compression == kAlphaBitFields || H.HeaderSize >= 56;
    if (N < at + (alpha ? 16 : 12)) return false;
    H.Red = MakeMask(LE32(D + at));
    H.Green = MakeMask(LE32(D + at + 4));
    H.Blue = MakeMask(LE32(D + at + 8));
    if (alpha) H.Alpha = MakeMask(LE32(D + at + 12));
    return true;
}

// The headers, or a reason to refuse the file.
std::string ReadHeader(const uint8_t* D, size_t N, THeader& H) {
    if (N < 26) return "the file is truncated";
    H.Offset = LE32(D + 10);
    H.HeaderSize = LE32(D + 14);
    if (H.HeaderSize == 12) {
        H.Width = LE16(D + 18);
        H.Height = LE16(D + 20);
        H.Bits = LE16(D + 24);
    } else if (H.HeaderSize >= 40 && N >= 14 + 16) {
        // Headers past the 124 bytes of version 5 are read as far as
        // version 5 goes; the pixels start at the offset the file gives.
        const int32_t h = int32_t(LE32(D + 22));
        H.Width = int32_t(LE32(D + 18));
        H.Height = std::abs(int64_t(h));
        H.TopDown = h < 0;
        H.Bits = LE16(D + 28);
        H.Compression = N >= 34 ? LE32(D + 30) : kRgb;
        H.Colours = N >= 50 ? LE32(D + 46) : 0;
    } else {
        return "the file is damaged (an unknown BMP header)";
    }
    if (H.Width <= 0 || H.Height <= 0) return "the file is damaged (a picture of no pixels)";
    const uint32_t b = H.Bits, c = H.Compression;
    const bool fields = c == kBitFields || c == kAlphaBitFields;
    if (!(b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) || (c == kRle8 && b != 8) ||
        (c == kRle4 && b != 4) || (fields && b != 16 && b != 32) || (c != kRgb && c != kRle8 && c != kRle4 && !fields))
        return "the picture cannot be decoded (a BMP of " + std::to_string(b) + " bits, compression " +
               std::to_string(c) + ")";
    DefaultMasks(H);
    if (fields && !ReadMasks(D, N, H)) return "the file is truncated";
    return {};
}

std::vector<uint32_t> ReadPalette(const uint8_t* D, size_t N, const THeader& H) {
    const size_t entry = H.HeaderSize == 12 ? 3 : 4;
    const size_t at = 14 + std::min<size_t>(H.HeaderSize, 124);
    size_t count = H.Colours != 0 && H.Colours <= 256 ? H.Colours : size_t(1) << H.Bits;
    count = std::min(count, size_t(1) << H.Bits);
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < count && at + entry * (i + 1) <= N; ++i) {
        const uint8_t* e = D + at + entry * i;
        palette.push_back(Rgb(e[2], e[1], e[0]));
    }
    return palette;
}

// Row Y of the file (counted as stored) into the picture's row.
uint8_t* Row(const TDecoded& S, const THeader& H, int64_t StoredRow) {
    return S.Row(int32_t(H.TopDown ? StoredRow : H.Height - 1 - StoredRow));
}

uint32_t Entry(const std::vector<uint32_t>& Palette, uint32_t Index) {
    return Index < Palette.size() ? Palette[Index] : Rgb(0, 0, 0);
}

void DecodeIndexed(const uint8_t* P, size_t Stride, const THeader& H, const std::vector<uint32_t>& Pal,
                   const TDecoded& S) {
    const uint32_t bits = H.Bits, mask = (1u << bits) - 1;
    for (int64_t r = 0; r < H.Height; ++r) {
        const uint8_t* in = P + size_t(r) * Stride;
        uint8_t* out = Row(S, H, r);
        for (int64_t x = 0; x < H.Width; ++x) {
            const size_t bit = size_t(x) * bits;
            PutRgb(out + 3 * x, Entry(Pal, (in[bit / 8] >> (8 - bits - bit % 8)) & mask));
        }
    }
}

// Direct colours into the rows; with Alpha, the alpha into Info.Alpha.
void DecodeDirect(const uint8_t* P, size_t Stride, const THeader& H, const TDecoded& S, bool Alpha,
                  TImageInfo& Info) {
    const size_t bytes = H.Bits / 8;
    std::vector<uint8_t> alpha(Alpha ? size_t(H.Width) : 0);
    for (int64_t r = 0; r < H.Height; ++r) {
        const uint8_t* in = P + size_t(r) * Stride;
        uint8_t* out = Row(S, H, r);
        if (bytes == 3) {
            // The file's rows are the picture's: Blue, Green, Red.
            std::memcpy(out, in, size_t(H.Width) * 3);
            continue;
        }
        for (int64_t x = 0; x < H.Width; ++x, in += bytes, out += 3) {
            const uint32_t v = bytes == 2 ? LE16(in) : LE32(in);
            out[0] = uint8_t(H.Blue.Get(v));
            out[1] = uint8_t(H.Green.Get(v));
            out[2] = uint8_t(H.Red.Get(v));
            if (Alpha) alpha[size_t(x)] = uint8_t(H.Alpha.Get(v));
        }
        if (Alpha) PutAlphaRow(Info, S, int32_t(H.TopDown ? r : H.Height - 1 - r), alpha.data(), 1);
    }
}

// RLE8 and RLE4: runs and literal stretches of palette indices; escapes end
// a row, end the picture or jump. Pixels no run reaches keep entry 0.
void DecodeRle(const uint8_t* P, size_t N, const THeader& H, const std::vector<uint32_t>& Pal,
               const TDecoded& S) {
    const bool four = H.Bits == 4;
    const uint32_t first = Entry(Pal, 0);
    for (int32_t y = 0; y < S.Height; ++y) {
        uint8_t* row = S.Row(y);
        for (int32_t x = 0; x < S.Width; ++x) PutRgb(row + 3 * x, first);
    }
    int64_t x = 0, r = 0;
    const auto put = [&](uint32_t Index) {
        if (x < H.Width && r < H.Height) PutRgb(Row(S, H, r) + 3 * x, Entry(Pal, Index));
        ++x;
    };
    for (size_t at = 0; at + 1 < N && r < H.Height;) {
        const uint32_t count = P[at], value = P[at + 1];
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0;
            ++r;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 1 >= N) return;
            x += P[at];
            r += P[at + 1];
            at += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            for (uint32_t i = 0; i < value && at + (four ? i / 2 : i) < N; ++i) {
                const uint8_t b = P[at + (four ? i / 2 : i)];
                put(four ? (i % 2 == 0 ? b >> 4 : b & 15) : b);
            }
            at += (bytes + 1) / 2 * 2;
        }
    }
}

class TBmp : public THandler {
public:
    std::string Name() const override { return "bmp"; }
    std::string Label() const override { return "BMP"; }
    std::vector<std::string> Aliases() const override { return {"dib"}; }
    bool Sniff(const uint8_t* D, size_t N) const override { return N >= 2 && D[0] == 'B' && D[1] == 'M'; }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Resolution = true;
        return h;
    }
    TDeclared Declared(const uint8_t* D, size_t N) const override;
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

TDeclared TBmp::Declared(const uint8_t* D, size_t N) const {
    TDeclared d;
    THeader h;
    if (!ReadHeader(D, N, h).empty() && h.Width == 0) return d;
    d.Known = h.Width != 0 || h.Height != 0;
    d.Width = std::abs(h.Width);
    d.Height = h.Height;
    if (h.Compression == kRgb) {
        // Rows of up to 2^34 bytes times up to 2^31 rows overflow 64 bits:
        // saturate, such a file is truncated whatever it holds.
        const int64_t row = ((d.Width * h.Bits + 31) / 32) * 4, offset = h.Offset;
        if (h.Bits >= 1 && h.Bits <= 32)
            d.NeededBytes =
                d.Height != 0 && row > (INT64_MAX - offset) / d.Height ? INT64_MAX : offset + row * d.Height;
    }
    return d;
}

void TBmp::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                TImageInfo& Info, std::vector<std::string>&) const {
    THeader h;
    const std::string problem = ReadHeader(D, N, h);
    if (!problem.empty()) throw EImageFile(Name, problem);
    if (h.Offset > N) throw EImageFile(Name, "the file is truncated");
    MakePicture(Out, h.Width, h.Height, MaxPixels, Name);
    const uint8_t* pixels = D + h.Offset;
    const size_t rest = N - h.Offset, stride = size_t((h.Width * h.Bits + 31) / 32) * 4;
    const bool rle = h.Compression == kRle8 || h.Compression == kRle4;
    // Uncompressed rows were checked against the file's size; bit-field
    // rows the file lacks stay black, as other readers leave them.
    std::vector<uint8_t> padded;
    if (!rle && stride * size_t(h.Height) > rest) {
        if (h.Compression == kRgb) throw EImageFile(Name, "the file is truncated");
        padded.assign(pixels, pixels + rest);
        padded.resize(stride * size_t(h.Height), 0);
        pixels = padded.data();
    }
    Info.Format = "bmp";
    if (h.Bits <= 8) {
        const std::vector<uint32_t> palette = ReadPalette(D, N, h);
        if (rle)
            DecodeRle(pixels, rest, h, palette, Out);
        else
            DecodeIndexed(pixels, stride, h, palette, Out);
        Info.Palette = true;
        Info.Grey = true;
        for (const uint32_t c : palette) {
            Out.Palette.push_back(platform::ColorFromArgb(c));
            Info.Grey = Info.Grey && ((c >> 16) & 0xFF) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
        }
        return;
    }
    const bool alpha = h.Alpha.Bits > 0 && h.Bits == 32;
    DecodeDirect(pixels, stride, h, Out, alpha, Info);
    if (alpha) Out.AlphaFormat = true;
    if (h.HeaderSize >= 40 && N >= 46) {
        Info.DotsPerMeterX = int(std::min<uint32_t>(LE32(D + 38), INT32_MAX));
        Info.DotsPerMeterY = int(std::min<uint32_t>(LE32(D + 42), INT32_MAX));
        if (Info.DotsPerMeterX == 0 || Info.DotsPerMeterY == 0) Info.DotsPerMeterX = Info.DotsPerMeterY = 0;
    }
}

void Put16(uint8_t* B, uint32_t V) {
    B[0] = uint8_t(V);
    B[1] = uint8_t(V >> 8);
}
void Put32(uint8_t* B, uint32_t V) {
    Put16(B, V);
    Put16(B + 2, V >> 16);
}

// The 14-byte file header and the 40-byte info header of a 24-bit BMP. The
// resolution fields take the picture's when known, else 72 dots an inch.
void WriteHeaders(TWriter& Out, int32_t W, int32_t H, size_t ImageBytes, int Dpmx, int Dpmy) {
    uint8_t b[54] = {'B', 'M'};
    Put32(b + 2, uint32_t(54 + ImageBytes));
    Put32(b + 10, 54);
    Put32(b + 14, 40);
    Put32(b + 18, uint32_t(W));
    Put32(b + 22, uint32_t(H));
    Put16(b + 26, 1);
    Put16(b + 28, 24);
    Put32(b + 34, uint32_t(ImageBytes));
    const bool known = Dpmx > 0 && Dpmy > 0;
    Put32(b + 38, known ? uint32_t(Dpmx) : 2835);
    Put32(b + 42, known ? uint32_t(Dpmy) : 2835);
    Out.Write(b, sizeof b);
}

}  // namespace

// The one BMP encoder: rows bottom-up, B, G, R, each padded to 4 bytes, a
// band of about a megabyte at a time so that no second picture is made.
void WriteBmp24(const platform::TBitmap& Bitmap, int Dpmx, int Dpmy, TWriter& Out) {
    // The bitmap's rows are laid out as the file's: each is copied as it is.
    const int32_t width = Bitmap.Width(), height = Bitmap.Height();
    const auto stride = size_t(platform::Dib24Stride(width));
    WriteHeaders(Out, width, height, stride * size_t(height), Dpmx, Dpmy);
    const size_t band = std::max<size_t>(1, (size_t(1) << 20) / stride);
    std::vector<uint8_t> rows(band * stride, 0);
    for (int32_t r = 0; r < height;) {
        const int32_t n = int32_t(std::min<size_t>(band, size_t(height - r)));
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(rows.data() + size_t(i) * stride, Bitmap.Row(height - 1 - (r + i)), size_t(width) * 3);
        Out.Write(rows.data(), size_t(n) * stride);
        r += n;
    }
}

void TBmp::Save(const TEncodeRequest& R, TWriter& Out) const {
    const bool res = R.Carry.Resolution;
    WriteBmp24(*R.Bitmap, res ? R.Info->DotsPerMeterX : 0, res ? R.Info->DotsPerMeterY : 0, Out);
}

std::shared_ptr<const THandler> BmpHandler() { return std::make_shared<TBmp>(); }

}  // namespace imagefile::detail
