// PNG read through libspng: a bounded chunk walk before decoding, decoded
// straight into the bitmap's pixels. Written by our own chunk writer, the
// image data deflated in chunks of rows on several threads (png_writer.h).
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "exif_caps.h"
#include "handlers.h"
#include "png_writer.h"
#include "rowbands.h"
#include "steps.h"
#include "metadata.h"

namespace imagefile::detail {

namespace {

using TCtx = std::unique_ptr<spng_ctx, void (*)(spng_ctx*)>;

// Real pictures hold a few dozen chunks below this size (text, times,
// palettes) and image data in larger ones; a walk over millions of tiny
// chunks costs the decoder seconds.
constexpr int kMaxSmallPngChunks = 100000;
constexpr uint32_t kSmallPngChunk = 256;

bool Letter(uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// The bytes of filtered image data a PNG of this header can need, with room
// for the extra filter bytes of interlacing; 0 when the header is not one.
int64_t PngRawBytes(const uint8_t* Ihdr) {
    const int64_t w = BE32(Ihdr), h = BE32(Ihdr + 4);
    const int depth = Ihdr[8], type = Ihdr[9];
    const int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    if (channels == 0 || depth == 0 || depth > 16 || w > INT32_MAX || h > INT32_MAX) return 0;
    const int64_t row = (w * channels * depth + 7) / 8;
    return h * row + 2 * h + 16;
}

// Tells Release of the bytes before At in steps of 32 MiB.
class TWindow {
public:
    TWindow(const uint8_t* Data, TRelease Release) : FData(Data), FRelease(Release) {}
    void Passed(size_t At) {
        constexpr size_t kStep = size_t(32) << 20;
        if (FRelease == nullptr || At < FDone + kStep) return;
        const size_t upto = At / kStep * kStep;
        FRelease(FData + FDone, upto - FDone);
        FDone = upto;
    }

private:
    const uint8_t* FData;
    TRelease FRelease;
    size_t FDone = 0;
};

// The chunk walk: each type four ASCII letters, each inside the file, and
// not millions of tiny ones. Trailing tells whether the compressed image
// data goes far beyond what the picture can need: the decoder stops
// inflating at the picture's end, so that costs only reading. Frames, when
// given, receives the frame count of an animated PNG's acTL chunk.
std::string Walk(const uint8_t* D, size_t N, TRelease Release, bool& Trailing, uint32_t* Frames = nullptr) {
    int64_t raw = 0, idat = 0;
    int small = 0;
    TWindow window(D, Release);
    Trailing = false;
    for (size_t at = 8; at + 12 <= N;) {
        window.Passed(at);
        const uint32_t length = BE32(D + at);
        const uint8_t* type = D + at + 4;
        if (!Letter(type[0]) || !Letter(type[1]) || !Letter(type[2]) || !Letter(type[3]) || length > INT32_MAX)
            return "the file is damaged";
        if (length > N - at - 12) return "the file is truncated";
        if (length < kSmallPngChunk && ++small > kMaxSmallPngChunks)
            return "it holds more than " + std::to_string(kMaxSmallPngChunks) + " small chunks, more than any real picture";
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) raw = PngRawBytes(D + at + 8);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            idat += length;
            Trailing = Trailing || (raw > 0 && idat > raw + raw / 64 + 4096);
        }
        if (Frames != nullptr && std::memcmp(type, "acTL", 4) == 0 && length >= 8) *Frames = BE32(D + at + 8);
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + size_t(length);
    }
    return {};
}

[[noreturn]] void Fail(const std::string& Name, int Result) {
    if (Result == SPNG_IO_EOF || Result == SPNG_EOF) throw EImageFile(Name, "the file is truncated");
    if (Result == SPNG_EMEM) throw std::bad_alloc();
    throw EImageFile(Name, std::string("the picture cannot be decoded (") + spng_strerror(Result) + ")");
}

void Check(const std::string& Name, int Result) {
    if (Result != 0 && Result != SPNG_EOI) Fail(Name, Result);
}

// Decodes the picture row by row in Format, each row into Row(n) (RowBytes
// long) for its row number n, and Done(n) after it; interlaced pictures
// pass over a row several times, each pass adding its pixels. The step
// check is made between rows.
template <class TRow, class TDone>
void DecodeRows(spng_ctx* Ctx, const std::string& Name, int Format, size_t RowBytes, TRow Row, TDone Done) {
    Check(Name, spng_decode_image(Ctx, nullptr, 0, Format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    for (;;) {
        CheckStep();
        spng_row_info info{};
        Check(Name, spng_get_row_info(Ctx, &info));
        const int result = spng_decode_row(Ctx, Row(info.row_num), RowBytes);
        Check(Name, result);
        Done(info.row_num);
        if (result == SPNG_EOI) break;
    }
}

// The picture decoded a row at a time as Sample (uint8_t or uint16_t) R, G,
// B, A into one scratch row, each row converted into the picture's row and
// Info.Alpha as it is done; 16-bit samples are rounded to 8 bits. An
// interlaced picture passes over a row several times, each pass adding its
// pixels to what the row holds: the scratch row is first given back the
// row's pixels so far (8 bits widened exactly, so that rounding returns
// them), and the alpha is kept in a whole plane until the end.
template <class Sample>
void DecodeRgba(spng_ctx* Ctx, const std::string& Name, const spng_ihdr& Ihdr, const TDecoded& S,
                TImageInfo& Info) {
    constexpr bool wide = sizeof(Sample) == 2;
    const size_t w = size_t(S.Width);
    const bool interlaced = Ihdr.interlace_method != 0;
    std::vector<Sample> scratch(w * 4);
    std::vector<uint8_t> alpha(interlaced ? w * size_t(S.Height) : w, 0xFF);
    const auto to8 = [](Sample V) { return wide ? Round16(V) : uint8_t(V); };
    const auto row = [&](uint32_t N) {
        if (interlaced) {
            const uint8_t* in = S.Row(int32_t(N));
            const uint8_t* a = alpha.data() + size_t(N) * w;
            for (size_t x = 0; x < w; ++x, in += 3) {
                Sample* p = scratch.data() + 4 * x;
                const unsigned k = wide ? 257 : 1;
                p[0] = Sample(in[2] * k);
                p[1] = Sample(in[1] * k);
                p[2] = Sample(in[0] * k);
                p[3] = Sample(a[x] * k);
            }
        }
        return scratch.data();
    };
    const auto done = [&](uint32_t N) {
        uint8_t* out = S.Row(int32_t(N));
        uint8_t* a = alpha.data() + (interlaced ? size_t(N) * w : 0);
        const Sample* in = scratch.data();
        for (size_t x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = to8(in[2]);
            out[1] = to8(in[1]);
            out[2] = to8(in[0]);
            a[x] = to8(in[3]);
        }
        if (!interlaced) PutAlphaRow(Info, S, int32_t(N), a, 1);
    };
    DecodeRows(Ctx, Name, wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, w * 4 * sizeof(Sample), row, done);
    if (!interlaced) return;
    Info.Alpha = std::move(alpha);
    DropOpaqueAlpha(Info);
}

void ReadPalette(spng_ctx* Ctx, TDecoded& Out, TImageInfo& Info) {
    spng_plte plte{};
    if (spng_get_plte(Ctx, &plte) != 0) return;
    bool grey = true;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        const auto& e = plte.entries[i];
        Out.Palette.push_back(platform::RGB(e.red, e.green, e.blue));
        grey = grey && e.red == e.green && e.green == e.blue;
    }
    Info.Grey = grey;
}

void ReadSideData(spng_ctx* Ctx, TImageInfo& Info, std::vector<std::string>& Notes) {
    spng_phys phys{};
    if (spng_get_phys(Ctx, &phys) == 0 && phys.unit_specifier == 1) {
        Info.DotsPerMeterX = int(std::min<uint32_t>(phys.ppu_x, INT32_MAX));
        Info.DotsPerMeterY = int(std::min<uint32_t>(phys.ppu_y, INT32_MAX));
    }
    uint32_t count = 0;
    if (spng_get_text(Ctx, nullptr, &count) == 0 && count > 0) {
        std::vector<spng_text> text(count);
        if (spng_get_text(Ctx, text.data(), &count) == 0)
            for (const auto& t : text) {
                const std::string key = t.keyword, value(t.text, t.length);
                if (key == "XML:com.adobe.xmp")
                    Info.Xmp = value;
                else if (key.rfind("Raw profile type", 0) != 0)
                    Info.Text.emplace_back(key, value);
            }
    }
    spng_iccp iccp{};
    if (spng_get_iccp(Ctx, &iccp) == 0) Info.Icc.assign(iccp.profile, iccp.profile + iccp.profile_len);
    spng_exif exif{};
    if (spng_get_exif(Ctx, &exif) == 0 && exif.length > 0) {
        const char* data = exif.data;
        size_t length = exif.length;
        if (length >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
            data += 6;
            length -= 6;
        }
        // Checked before the metadata library copies anything.
        const std::string over = ExifOverCaps(reinterpret_cast<const uint8_t*>(data), length);
        if (!over.empty()) {
            Notes.push_back("its EXIF data is dropped: it has " + over + ".");
            return;
        }
        Info.Exif.assign(data, data + length);
        Info.Orientation = ExifOrientation(Info.Exif);
    }
}

class TPng : public THandler {
public:
    std::string Name() const override { return "png"; }
    std::string Label() const override { return "PNG"; }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 8 && std::memcmp(D, "\x89PNG\r\n\x1a\n", 8) == 0;
    }
    TDeclared Declared(const uint8_t* D, size_t N) const override {
        TDeclared d;
        if (N >= 24 && std::memcmp(D + 12, "IHDR", 4) == 0) {
            d.Known = true;
            d.Width = BE32(D + 16);
            d.Height = BE32(D + 20);
        }
        return d;
    }
    std::string Refusal(const uint8_t* D, size_t N, TRelease Release) const override {
        bool trailing = false;
        return Walk(D, N, Release, trailing);
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Alpha = h.Grey = h.Palette = h.Resolution = h.Text = h.Icc = h.Exif = h.Xmp = true;
        return h;
    }
    TOptionRange Compression() const override { return {true, 0, 9, kDefaultPngCompression}; }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

void TPng::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                TImageInfo& Info, std::vector<std::string>& Notes) const {
    TCtx ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    // Chunks are bounded (an ICC profile or EXIF block of megabytes is
    // already far beyond any real one); CRC errors refuse the image chunks
    // and drop the ancillary ones, as common decoders do.
    Check(Name, spng_set_chunk_limits(ctx.get(), size_t(16) << 20, size_t(64) << 20));
    Check(Name, spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    Check(Name, spng_set_png_buffer(ctx.get(), D, N));
    spng_ihdr ihdr{};
    Check(Name, spng_get_ihdr(ctx.get(), &ihdr));
    MakePicture(Out, ihdr.width, ihdr.height, MaxPixels, Name);
    Info.Format = "png";
    Info.BitsPerChannel = ihdr.bit_depth == 16 ? 16 : 8;
    Info.Grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    Info.Palette = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
    if (ihdr.bit_depth == 16)
        DecodeRgba<uint16_t>(ctx.get(), Name, ihdr, Out, Info);
    else
        DecodeRgba<uint8_t>(ctx.get(), Name, ihdr, Out, Info);
    Out.AlphaFormat = !Info.Alpha.empty();
    if (Info.Palette) ReadPalette(ctx.get(), Out, Info);
    ReadSideData(ctx.get(), Info, Notes);
    bool trailing = false;
    uint32_t frames = 1;
    Walk(D, N, nullptr, trailing, &frames);
    Info.Frames = int(std::clamp<uint32_t>(frames, 1, INT32_MAX));
    if (trailing) Notes.push_back("its image data goes on after the picture is complete; the rest was ignored.");
}

// The keyword of a text entry: up to its first NUL and 79 characters,
// "Comment" when empty.
std::string Keyword(const std::string& Key) {
    const std::string k = Key.substr(0, std::min(Key.find('\0'), size_t(79)));
    return k.empty() ? "Comment" : k;
}

// PNG keywords are printable Latin-1 (no-break space excepted), with no
// leading, trailing or consecutive spaces.
bool ValidKeyword(const std::string& Key) {
    for (size_t i = 0; i < Key.size(); ++i) {
        const auto c = uint8_t(Key[i]);
        if (c < 32 || (c > 126 && c < 161)) return false;
        if (c == ' ' && (i == 0 || i + 1 == Key.size() || Key[i - 1] == ' ')) return false;
    }
    return true;
}

// An EXIF block starts with a TIFF header.
bool ValidExif(const std::vector<uint8_t>& Exif) {
    return Exif.size() >= 4 && (std::memcmp(Exif.data(), "II*\0", 4) == 0 || std::memcmp(Exif.data(), "MM\0*", 4) == 0);
}

void PutBE32(std::string& S, uint32_t V) {
    for (const int shift : {24, 16, 8, 0}) S += char(uint8_t(V >> shift));
}

void WriteChunk(TWriter& Out, const char* Type, const std::string& Data) {
    WritePngChunk(Out, Type, Data.data(), Data.size());
}

// The text entries (as UTF-8 iTXt) and the XMP packet under its registered
// key, each as key and value; refuses a keyword PNG cannot hold.
std::vector<std::pair<std::string, std::string>> TextEntries(const TEncodeRequest& R) {
    const TImageInfo& info = *R.Info;
    std::vector<std::pair<std::string, std::string>> entries;
    if (R.Carry.Text) entries = info.Text;
    if (R.Carry.Xmp && !info.Xmp.empty()) entries.emplace_back("XML:com.adobe.xmp", info.Xmp);
    for (auto& e : entries) {
        e.first = Keyword(e.first);
        if (!ValidKeyword(e.first)) Fail(R.Name, SPNG_ETEXT_KEYWORD);
    }
    return entries;
}

// The chunks before the image data: IHDR, the ICC profile (deflated),
// the palette and its alphas, the resolution, the text, the EXIF block.
void WriteHeader(const TEncodeRequest& R, const TIndexed* Palette, uint8_t ColourType, TWriter& Out) {
    const TImageInfo& info = *R.Info;
    const auto text = TextEntries(R);
    const bool exif = R.Carry.Exif && !info.Exif.empty();
    if (exif && !ValidExif(info.Exif)) Fail(R.Name, SPNG_EEXIF);
    std::string icc;
    if (R.Carry.Icc && !info.Icc.empty()) {
        uLongf size = compressBound(uLong(info.Icc.size()));
        std::vector<uint8_t> z(size);
        if (compress2(z.data(), &size, info.Icc.data(), uLong(info.Icc.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::bad_alloc();
        icc = std::string("ICC profile\0\0", 13) + std::string(z.begin(), z.begin() + std::ptrdiff_t(size));
    }
    Out.Write("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutBE32(ihdr, uint32_t(R.Bitmap->Width()));
    PutBE32(ihdr, uint32_t(R.Bitmap->Height()));
    ihdr += std::string{char(8), char(ColourType), 0, 0, 0};  // 8 bits, deflate, adaptive filters, not interlaced
    WriteChunk(Out, "IHDR", ihdr);
    if (!icc.empty()) WriteChunk(Out, "iCCP", icc);
    if (Palette != nullptr) {
        std::string plte;
        for (const uint32_t c : Palette->Colours) plte += std::string{char(c >> 16), char(c >> 8), char(c)};
        WriteChunk(Out, "PLTE", plte);
        if (!Palette->EntryAlpha.empty())
            WritePngChunk(Out, "tRNS", Palette->EntryAlpha.data(), Palette->EntryAlpha.size());
    }
    if (R.Carry.Resolution && info.DotsPerMeterX > 0 && info.DotsPerMeterY > 0) {
        std::string phys;
        PutBE32(phys, uint32_t(info.DotsPerMeterX));
        PutBE32(phys, uint32_t(info.DotsPerMeterY));
        phys += char(1);  // dots per metre
        WriteChunk(Out, "pHYs", phys);
    }
    for (const auto& [key, value] : text)
        // Keyword, uncompressed, no language tag, no translated keyword, the text.
        WriteChunk(Out, "iTXt", key + std::string(5, '\0') + value);
    if (exif) WritePngChunk(Out, "eXIf", info.Exif.data(), info.Exif.size());
}

// One row of the picture as the colour type's samples.
void PackRow(const TEncodeRequest& R, const TIndexed* P, int32_t Y, uint8_t* Row) {
    const platform::TBitmap& s = *R.Bitmap;
    const size_t w = size_t(s.Width()), at = size_t(Y) * w;
    uint8_t* out = Row;
    if (P != nullptr) {
        std::copy_n(P->Index.begin() + std::ptrdiff_t(at), w, out);
        return;
    }
    const uint8_t* a = R.Alpha != nullptr ? R.Alpha->data() + at : nullptr;
    const uint8_t* in = s.Row(Y);  // Blue, Green, Red
    for (size_t x = 0; x < w; ++x) {
        if (!R.Grey) {
            *out++ = in[3 * x + 2];
            *out++ = in[3 * x + 1];
        }
        *out++ = in[3 * x];
        if (a != nullptr) *out++ = a[x];
    }
}

uint8_t ColourType(const TEncodeRequest& R) {
    if (R.Palette) return SPNG_COLOR_TYPE_INDEXED;
    if (R.Grey) return R.Alpha ? SPNG_COLOR_TYPE_GRAYSCALE_ALPHA : SPNG_COLOR_TYPE_GRAYSCALE;
    return R.Alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
}

void TPng::Save(const TEncodeRequest& R, TWriter& Out) const {
    const platform::TBitmap& s = *R.Bitmap;
    TIndexed indexed;
    const bool palette = R.Palette && ToIndexed(*R.Bitmap, R.Alpha, indexed);
    TEncodeRequest r = R;
    r.Palette = palette;
    WriteHeader(r, palette ? &indexed : nullptr, ColourType(r), Out);
    const size_t channels = palette ? 1 : (R.Grey ? 1u : 3u) + (R.Alpha ? 1u : 0u);
    const int32_t threads = platform::BandThreadsFor(int64_t(s.Width()) * s.Height());
    WritePngImageData(Out, s.Height(), size_t(s.Width()) * channels, channels, PngLevel(R.Compression), threads,
                      [&](int32_t Y, uint8_t* Row) { PackRow(r, palette ? &indexed : nullptr, Y, Row); });
    WritePngChunk(Out, "IEND", nullptr, 0);
}

}  // namespace

std::shared_ptr<const THandler> PngHandler() { return std::make_shared<TPng>(); }

}  // namespace imagefile::detail
