// TIFF through libtiff: grey, palette and RGB pictures of 1 to 16 bits a
// sample read by the strip and tile functions in either planar layout; the
// other photometric kinds (YCbCr, CMYK, CIE L*a*b*) through libtiff's RGBA
// reader. Written 8 bits a sample, contiguous, uncompressed or LZW.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "exif_caps.h"
#include "handlers.h"
#include "steps.h"
#include "io.h"

namespace imagefile::detail {

namespace {

// A TIFF in memory, read or grown by libtiff's client procedures.
struct TStream {
    const uint8_t* Data = nullptr;
    std::vector<uint8_t>* Grow = nullptr;
    size_t Size = 0, At = 0;
};

tsize_t StreamRead(thandle_t H, tdata_t Buf, tsize_t N) {
    auto* s = static_cast<TStream*>(H);
    const uint8_t* data = s->Grow != nullptr ? s->Grow->data() : s->Data;
    const size_t n = s->At >= s->Size ? 0 : std::min(size_t(N), s->Size - s->At);
    if (n > 0) std::memcpy(Buf, data + s->At, n);
    s->At += n;
    return tsize_t(n);
}

tsize_t StreamWrite(thandle_t H, tdata_t Buf, tsize_t N) {
    auto* s = static_cast<TStream*>(H);
    if (s->Grow == nullptr) return 0;
    if (s->At + size_t(N) > s->Grow->size()) s->Grow->resize(s->At + size_t(N));
    std::memcpy(s->Grow->data() + s->At, Buf, size_t(N));
    s->At += size_t(N);
    s->Size = s->Grow->size();
    return N;
}

toff_t StreamSeek(thandle_t H, toff_t Off, int Whence) {
    auto* s = static_cast<TStream*>(H);
    const int64_t base = Whence == SEEK_CUR ? int64_t(s->At) : Whence == SEEK_END ? int64_t(s->Size) : 0;
    const int64_t to = base + int64_t(Off);
    if (to < 0) return toff_t(-1);
    s->At = size_t(to);
    return toff_t(to);
}

int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t H) { return static_cast<TStream*>(H)->Size; }
int NoMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void NoUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff prints its errors and warnings on standard error unless given a
// handler: they are collected for the error message instead.
void Handler(const char* Module, const char* Format, va_list Args) {
    char text[512];
    std::vsnprintf(text, sizeof text, Format, Args);
    const std::string module = Module != nullptr ? Module : "";
    // The library puts the name it was given ("tiff") before many messages.
    std::string message = text;
    if (message.rfind("tiff: ", 0) == 0) message.erase(0, 6);
    CaptureMessage(module.empty() || module == "tiff" ? message : module + ": " + message);
}

using TTiff = std::unique_ptr<TIFF, void (*)(TIFF*)>;

TTiff Open(TStream& S, const char* Mode) {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(Handler);
        TIFFSetWarningHandler(Handler);
    });
    return TTiff(TIFFClientOpen("tiff", Mode, &S, StreamRead, StreamWrite, StreamSeek, StreamClose, StreamSize,
                                NoMap, NoUnmap),
                 TIFFClose);
}

[[noreturn]] void Undecodable(const std::string& Name, const std::string& Fallback) {
    TMessageCapture capture;  // the messages of the capture already running
    const std::string reason = capture.Messages().empty() ? Fallback : capture.Messages().front();
    throw EImageFile(Name, "the picture cannot be decoded (" + reason + ")");
}

// What the first directory says about the picture.
struct TLayout {
    uint32_t Width = 0, Height = 0;
    uint16_t Bits = 1, Samples = 1, Photometric = PHOTOMETRIC_MINISBLACK, Planar = PLANARCONFIG_CONTIG;
    uint16_t Format = SAMPLEFORMAT_UINT, Compression = COMPRESSION_NONE;
    int Colours = 1;           // 1 grey or palette, 3 RGB
    bool Alpha = false, Associated = false;
};

TLayout ReadLayout(TIFF* T) {
    TLayout l;
    TIFFGetField(T, TIFFTAG_IMAGEWIDTH, &l.Width);
    TIFFGetField(T, TIFFTAG_IMAGELENGTH, &l.Height);
    TIFFGetFieldDefaulted(T, TIFFTAG_BITSPERSAMPLE, &l.Bits);
    TIFFGetFieldDefaulted(T, TIFFTAG_SAMPLESPERPIXEL, &l.Samples);
    TIFFGetFieldDefaulted(T, TIFFTAG_PLANARCONFIG, &l.Planar);
    TIFFGetFieldDefaulted(T, TIFFTAG_SAMPLEFORMAT, &l.Format);
    TIFFGetFieldDefaulted(T, TIFFTAG_COMPRESSION, &l.Compression);
    if (!TIFFGetField(T, TIFFTAG_PHOTOMETRIC, &l.Photometric))
        l.Photometric = l.Samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (l.Photometric == PHOTOMETRIC_YCBCR && l.Compression == COMPRESSION_JPEG) {
        // libjpeg converts to RGB: the samples are then plain RGB.
        TIFFSetField(T, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        l.Photometric = PHOTOMETRIC_RGB;
    }
    l.Colours = l.Photometric == PHOTOMETRIC_RGB ? 3 : 1;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(T, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0 && l.Samples > l.Colours) {
        l.Alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
        l.Associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return l;
}

// Grey, palette and RGB of 1, 2, 4, 8 or 16 unsigned bits: read sample by
// sample from the strips or tiles.
bool Direct(const TLayout& L) {
    const bool kind = L.Photometric == PHOTOMETRIC_MINISBLACK || L.Photometric == PHOTOMETRIC_MINISWHITE ||
                      L.Photometric == PHOTOMETRIC_RGB || (L.Photometric == PHOTOMETRIC_PALETTE && L.Bits <= 8);
    const bool bits = L.Bits == 1 || L.Bits == 2 || L.Bits == 4 || L.Bits == 8 || L.Bits == 16;
    return kind && bits && L.Format == SAMPLEFORMAT_UINT && L.Samples >= L.Colours;
}

// Where each sample goes: a colour channel of the pixel in the picture's
// rows, or its alpha in Alpha (Width x Height, the top row first).
struct TPlacer {
    const TLayout* L;
    const TDecoded* S;
    uint8_t* Alpha;
    std::vector<uint32_t> Palette;
    uint32_t Max;

    void Put(uint32_t X, uint32_t Y, int Channel, uint32_t V) const {
        if (Channel >= L->Colours) {
            if (Channel == L->Colours && L->Alpha) Alpha[size_t(Y) * L->Width + X] = To8(V);
            return;
        }
        uint8_t* p = S->Row(int32_t(Y)) + 3 * size_t(X);  // Blue, Green, Red
        if (L->Photometric == PHOTOMETRIC_PALETTE) {
            PutRgb(p, V < Palette.size() ? Palette[V] : 0);
            return;
        }
        const uint8_t b = To8(L->Photometric == PHOTOMETRIC_MINISWHITE ? Max - V : V);
        if (L->Colours == 1)
            p[0] = p[1] = p[2] = b;
        else
            p[2 - Channel] = b;
    }
    uint8_t To8(uint32_t V) const { return L->Bits == 16 ? Round16(V) : L->Bits == 8 ? uint8_t(V) : Scale(V, L->Bits); }
};

uint32_t Sample(const uint8_t* Row, size_t I, int Bits) {
    if (Bits == 16) {
        uint16_t v;
        std::memcpy(&v, Row + 2 * I, 2);
        return v;
    }
    if (Bits == 8) return Row[I];
    const size_t bit = I * size_t(Bits);
    return (Row[bit / 8] >> (8 - Bits - int(bit % 8))) & ((1u << Bits) - 1);
}

// One block (a strip or a tile) of one plane at (X0, Y0), BW x BH samples
// wide, into the picture.
void PlaceBlock(const TPlacer& P, const uint8_t* Buf, uint32_t X0, uint32_t Y0, uint32_t BW, uint32_t BH, int Plane) {
    const TLayout& l = *P.L;
    const int inPlane = l.Planar == PLANARCONFIG_CONTIG ? l.Samples : 1;
    const size_t rowBytes = (size_t(BW) * size_t(inPlane) * l.Bits + 7) / 8;
    for (uint32_t r = 0; r < BH && Y0 + r < l.Height; ++r) {
        const uint8_t* row = Buf + size_t(r) * rowBytes;
        for (uint32_t x = 0; x < BW && X0 + x < l.Width; ++x)
            for (int s = 0; s < inPlane; ++s)
                P.Put(X0 + x, Y0 + r, inPlane == 1 ? Plane : s, Sample(row, size_t(x) * size_t(inPlane) + size_t(s), l.Bits));
    }
}

void ReadBlocks(TIFF* T, const TPlacer& P, const std::string& Name) {
    const TLayout& l = *P.L;
    const bool tiled = TIFFIsTiled(T) != 0;
    uint32_t bw = l.Width, bh = 0;
    if (tiled) {
        TIFFGetField(T, TIFFTAG_TILEWIDTH, &bw);
        TIFFGetField(T, TIFFTAG_TILELENGTH, &bh);
    } else {
        TIFFGetFieldDefaulted(T, TIFFTAG_ROWSPERSTRIP, &bh);
        bh = std::min(bh, l.Height);
    }
    const tmsize_t size = tiled ? TIFFTileSize(T) : TIFFStripSize(T);
    const uint64_t picture = uint64_t(l.Width) * l.Height * l.Samples * 2 + (1 << 20);
    if (bw == 0 || bh == 0 || size <= 0 || uint64_t(size) > picture) Undecodable(Name, "a block larger than the picture");
    std::vector<uint8_t> buf(size_t(size), 0);
    const uint32_t blocks = tiled ? TIFFNumberOfTiles(T) : TIFFNumberOfStrips(T);
    const int planes = l.Planar == PLANARCONFIG_CONTIG ? 1 : l.Samples;
    const uint32_t across = (l.Width + bw - 1) / bw, down = (l.Height + bh - 1) / bh;
    for (uint32_t i = 0; i < blocks; ++i) {
        CheckStep();
        const uint32_t perPlane = across * down, plane = i / perPlane, k = i % perPlane;
        if (int(plane) >= planes) break;
        const tmsize_t got = tiled ? TIFFReadEncodedTile(T, i, buf.data(), size) : TIFFReadEncodedStrip(T, i, buf.data(), size);
        if (got < 0) Undecodable(Name, "Unable to read image data");
        PlaceBlock(P, buf.data(), (k % across) * bw, (k / across) * bh, bw, bh, int(plane));
    }
}

std::vector<uint32_t> ReadColourMap(TIFF* T, const TLayout& L) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    std::vector<uint32_t> palette;
    if (!TIFFGetField(T, TIFFTAG_COLORMAP, &r, &g, &b)) return palette;
    for (size_t i = 0; i < (size_t(1) << L.Bits); ++i) palette.push_back(Rgb(r[i] >> 8, g[i] >> 8, b[i] >> 8));
    return palette;
}

// The Width colours of a row (Blue, Green, Red) divided by their alphas.
void Unpremultiply(uint8_t* Row, const uint8_t* Alpha, size_t Width) {
    for (size_t x = 0; x < Width; ++x, Row += 3) {
        const uint32_t a = Alpha[x];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) Row[c] = uint8_t(std::min<uint32_t>(255, (Row[c] * 255 + a / 2) / a));
    }
}

void ReadDirect(TIFF* T, const TLayout& L, const std::string& Name, TDecoded& Out, TImageInfo& Info) {
    // With an alpha sample the plane is made whole (opaque until read) and
    // dropped at the end when every pixel is opaque.
    if (L.Alpha) Info.Alpha.assign(size_t(Out.Width) * size_t(Out.Height), 0xFF);
    TPlacer placer{&L, &Out, Info.Alpha.data(), {}, (1u << L.Bits) - 1};
    if (L.Photometric == PHOTOMETRIC_PALETTE) placer.Palette = ReadColourMap(T, L);
    ReadBlocks(T, placer, Name);
    Info.BitsPerChannel = L.Bits == 16 ? 16 : 8;
    Info.Grey = L.Colours == 1 && L.Photometric != PHOTOMETRIC_PALETTE;
    // Palettes and bilevel pictures load as palette pictures.
    if (L.Photometric == PHOTOMETRIC_PALETTE || (Info.Grey && L.Bits == 1)) {
        Info.Palette = true;
        if (Info.Grey) placer.Palette = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
        bool grey = true;
        for (const uint32_t c : placer.Palette) {
            Out.Palette.push_back(platform::ColorFromArgb(c));
            grey = grey && ((c >> 16) & 0xFF) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
        }
        Info.Grey = grey;
    }
    if (L.Associated && L.Alpha)
        for (int32_t y = 0; y < Out.Height; ++y)
            Unpremultiply(Out.Row(y), Info.Alpha.data() + size_t(y) * size_t(Out.Width), size_t(Out.Width));
}

// The other kinds through libtiff's RGBA reader, rows as stored (the
// orientation is applied only on request, like every format's), a band of
// rows at a time into a scratch raster of about a megabyte (or of one strip
// or tile row, when that is larger).
void ReadRgba(TIFF* T, const std::string& Name, TDecoded& Out, TImageInfo& Info) {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(T, message)) Undecodable(Name, message);
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, T, 0, message)) Undecodable(Name, message);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(T, TIFFTAG_ORIENTATION, &orientation);
    image.req_orientation = orientation;
    // Bands of whole strips or tiles, so that each is decoded once.
    const size_t w = size_t(Out.Width);
    uint32_t block = 0;
    if (TIFFIsTiled(T) != 0)
        TIFFGetField(T, TIFFTAG_TILELENGTH, &block);
    else
        TIFFGetFieldDefaulted(T, TIFFTAG_ROWSPERSTRIP, &block);
    block = std::clamp<uint32_t>(block, 1, uint32_t(Out.Height));
    const uint32_t band = block * uint32_t(std::max<size_t>(1, (size_t(1) << 18) / w / block));
    std::vector<uint32_t> raster(w * std::min<size_t>(band, size_t(Out.Height)));
    std::vector<uint8_t> alpha(w);
    int ok = 1;
    for (uint32_t first = 0; ok && first < uint32_t(Out.Height); first += band) {
        const uint32_t rows = std::min(band, uint32_t(Out.Height) - first);
        image.row_offset = int(first);
        image.col_offset = 0;
        ok = TIFFRGBAImageGet(&image, raster.data(), uint32_t(w), rows);
        // Raster row i, A, B, G, R from the top byte down, is row first + i
        // as stored, the picture's row first + i from the top: the
        // orientation asked for is the file's own, so nothing is turned.
        for (uint32_t i = 0; ok && i < rows; ++i) {
            const int32_t y = int32_t(first + i);
            const uint32_t* in = raster.data() + size_t(i) * w;
            uint8_t* out = Out.Row(y);
            for (size_t x = 0; x < w; ++x, out += 3) {
                const uint32_t p = in[x];
                out[0] = uint8_t(p >> 16);
                out[1] = uint8_t(p >> 8);
                out[2] = uint8_t(p);
                alpha[x] = uint8_t(p >> 24);
            }
            Unpremultiply(Out.Row(y), alpha.data(), w);
            PutAlphaRow(Info, Out, y, alpha.data(), 1);
        }
    }
    TIFFRGBAImageEnd(&image);
    if (!ok) Undecodable(Name, "Unable to read image data");
}

void ReadSideData(TIFF* T, TImageInfo& Info) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(T, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(T, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(T, TIFFTAG_YRESOLUTION, &y) && x > 0 && y > 0 &&
        x < 1e7f && y < 1e7f && unit != RESUNIT_NONE) {
        const double perUnit = unit == RESUNIT_CENTIMETER ? 100.0 : 100.0 / 2.54;
        Info.DotsPerMeterX = int(std::lround(x * perUnit));
        Info.DotsPerMeterY = int(std::lround(y * perUnit));
    }
    uint32_t length = 0;
    void* icc = nullptr;
    if (TIFFGetField(T, TIFFTAG_ICCPROFILE, &length, &icc) && length > 0)
        Info.Icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + length);
    uint16_t orientation = 0;
    if (Info.Orientation == 0 && TIFFGetField(T, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 &&
        orientation <= 8) {
        Info.Orientation = orientation;
        Info.OrientationFromTiff = true;
    }
}

// Why the samples cannot be read, or "" when they can: floating-point,
// complex, signed and 32-bit samples would need a range this reader cannot
// know (libtiff's RGBA reader would refuse some and read signed ones as
// unsigned).
std::string SampleRefusal(const TLayout& L) {
    const std::string bits = std::to_string(L.Bits) + "-bit ";
    std::string kind;
    if (L.Format == SAMPLEFORMAT_IEEEFP) kind = bits + "floating-point samples";
    if (L.Format == SAMPLEFORMAT_COMPLEXINT || L.Format == SAMPLEFORMAT_COMPLEXIEEEFP) kind = bits + "complex samples";
    if (L.Format == SAMPLEFORMAT_INT) kind = bits + "signed samples";
    if (kind.empty() && L.Bits > 16) kind = bits + "samples";
    return kind.empty() ? "" : kind + "; this reader takes unsigned samples of 1 to 16 bits";
}

class TTiffFormat : public THandler {
public:
    std::string Name() const override { return "tiff"; }
    std::string Label() const override { return "TIFF"; }
    std::vector<std::string> Aliases() const override { return {"tif"}; }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 4 && (std::memcmp(D, "II*\0", 4) == 0 || std::memcmp(D, "MM\0*", 4) == 0);
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Alpha = h.Grey = h.Palette = h.Resolution = h.Icc = h.Exif = h.Xmp = h.Iptc = true;
        return h;
    }
    TOptionRange Compression() const override { return {true, 0, 1, kDefaultTiffCompression}; }
    bool MetadataAfterEncoding() const override { return true; }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

// The pages of a TIFF: its chain of directories walked from the bytes, as
// libtiff's own count of a million pages took seconds and could not be
// stopped; the step check is made on the way, and a chain that loops ends
// at its first repeat.
int CountPages(const uint8_t* D, size_t N) {
    TTiffWalk walk(D, N);
    if (!walk.Header(true)) return 1;
    const bool big = walk.Big();
    std::vector<bool> seen(N, false);
    int pages = 0;
    for (uint64_t at = big ? walk.Get(8, 8) : walk.Get(4, 4); at != 0 && at < N && !seen[at] && pages < INT32_MAX;) {
        if (pages % 4096 == 0) CheckStep();
        seen[at] = true;
        ++pages;
        const uint64_t entries = big ? walk.Get(at, 8) : walk.Get(at, 2);
        if (entries > N) break;
        at = big ? walk.Get(at + 8 + 20 * entries, 8) : walk.Get(at + 2 + 12 * entries, 4);
    }
    return std::max(pages, 1);
}

void TTiffFormat::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                       TImageInfo& Info, std::vector<std::string>&) const {
    TStream stream{D, nullptr, N, 0};
    TMessageCapture capture;
    TTiff tiff = Open(stream, "rm");
    if (!tiff) Undecodable(Name, "not a TIFF file");
    const TLayout layout = ReadLayout(tiff.get());
    const std::string refusal = SampleRefusal(layout);
    if (!refusal.empty()) throw EImageFile(Name, "the picture cannot be decoded (" + refusal + ")");
    MakePicture(Out, layout.Width, layout.Height, MaxPixels, Name);
    Info.Format = "tiff";
    if (Direct(layout))
        ReadDirect(tiff.get(), layout, Name, Out, Info);
    else
        ReadRgba(tiff.get(), Name, Out, Info);
    ReadSideData(tiff.get(), Info);
    DropOpaqueAlpha(Info);
    Out.AlphaFormat = layout.Alpha || !Info.Alpha.empty();
    Info.Frames = CountPages(D, N);
}

void SetTags(TIFF* T, const TEncodeRequest& R, int Channels, bool Palette) {
    TIFFSetField(T, TIFFTAG_IMAGEWIDTH, uint32_t(R.Bitmap->Width()));
    TIFFSetField(T, TIFFTAG_IMAGELENGTH, uint32_t(R.Bitmap->Height()));
    TIFFSetField(T, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(T, TIFFTAG_SAMPLESPERPIXEL, Channels);
    TIFFSetField(T, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(T, TIFFTAG_PHOTOMETRIC,
                 Palette ? PHOTOMETRIC_PALETTE : (R.Grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(T, TIFFTAG_COMPRESSION, R.Compression == 1 ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(T, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(T, 0));
    if (R.Alpha != nullptr) {
        const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(T, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const TImageInfo& info = *R.Info;
    if (R.Carry.Resolution && info.DotsPerMeterX > 0 && info.DotsPerMeterY > 0) {
        TIFFSetField(T, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(T, TIFFTAG_XRESOLUTION, float(info.DotsPerMeterX / 100.0));
        TIFFSetField(T, TIFFTAG_YRESOLUTION, float(info.DotsPerMeterY / 100.0));
    }
    if (R.Carry.Icc && !info.Icc.empty()) TIFFSetField(T, TIFFTAG_ICCPROFILE, uint32_t(info.Icc.size()), info.Icc.data());
    if (info.OrientationFromTiff && info.Orientation > 1) TIFFSetField(T, TIFFTAG_ORIENTATION, uint16_t(info.Orientation));
}

void SetColourMap(TIFF* T, const TIndexed& P) {
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    for (size_t i = 0; i < P.Colours.size(); ++i) {
        r[i] = uint16_t(((P.Colours[i] >> 16) & 0xFF) * 257);
        g[i] = uint16_t(((P.Colours[i] >> 8) & 0xFF) * 257);
        b[i] = uint16_t((P.Colours[i] & 0xFF) * 257);
    }
    TIFFSetField(T, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
}

void WriteRows(TIFF* T, const TEncodeRequest& R, const TIndexed* P, int Channels, const std::string& Name) {
    const platform::TBitmap& s = *R.Bitmap;
    std::vector<uint8_t> row(size_t(s.Width()) * size_t(Channels));
    for (int32_t y = 0; y < s.Height(); ++y) {
        CheckStep();
        const size_t at = size_t(y) * size_t(s.Width());
        uint8_t* out = row.data();
        for (size_t x = 0; x < size_t(s.Width()); ++x) {
            const uint32_t p = GetRgb(s.Row(y) + 3 * x);
            if (P != nullptr) {
                *out++ = P->Index[at + x];
                continue;
            }
            if (!R.Grey) {
                *out++ = uint8_t(p >> 16);
                *out++ = uint8_t(p >> 8);
            }
            *out++ = uint8_t(p);
            if (R.Alpha != nullptr) *out++ = (*R.Alpha)[at + x];
        }
        if (TIFFWriteScanline(T, row.data(), uint32_t(y), 0) < 0) Undecodable(Name, "cannot write a row");
    }
}

void TTiffFormat::Save(const TEncodeRequest& R, TWriter& Out) const {
    TIndexed indexed;
    const bool palette = R.Palette && R.Alpha == nullptr && ToIndexed(*R.Bitmap, nullptr, indexed);
    const int channels = palette ? 1 : (R.Grey ? 1 : 3) + (R.Alpha != nullptr ? 1 : 0);
    std::vector<uint8_t> file;
    {
        TStream stream{nullptr, &file, 0, 0};
        TMessageCapture capture;
        TTiff tiff = Open(stream, "w");
        if (!tiff) throw EImageFile(R.Name, "cannot encode the picture");
        SetTags(tiff.get(), R, channels, palette);
        if (palette) SetColourMap(tiff.get(), indexed);
        WriteRows(tiff.get(), R, palette ? &indexed : nullptr, channels, R.Name);
        if (!TIFFWriteDirectory(tiff.get())) throw EImageFile(R.Name, "cannot encode the picture");
    }
    Out.Write(file.data(), file.size());
}

}  // namespace

std::shared_ptr<const THandler> TiffHandler() { return std::make_shared<TTiffFormat>(); }

}  // namespace imagefile::detail
