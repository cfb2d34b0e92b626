/*
 * Encodes a bitmap as PNG and decodes PNG into a bitmap, both through libspng. Writing sets the
 * header, compression options and ancillary chunks first, then feeds the picture row by row, while
 * a buffered sink passes the encoded bytes to the descriptor. Reading takes memory or a
 * descriptor, decodes the pixels, and then collects palette, resolution, text, colour profile and
 * EXIF. Colour goes into 32-bit pixels whose top byte is 0xFF, and transparency travels as a
 * separate plane of one byte a pixel. Errors from required steps become EImageFile or
 * std::bad_alloc, whereas an ancillary chunk that cannot be had while reading is passed over.
 */
#include "png.h"

#include <spng.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "imagefile_io.h"
#include "metadata.h"

namespace qtbridge::detail {

namespace {

// Gathers libspng's many small writes into large ones. Errno keeps the first failure and stays
// set, so nothing more reaches Fd after it.
struct TSink {
    int Fd;
    int Errno = 0;
    std::vector<char> Buffer;

    bool Flush() {
        if (Errno == 0 && !Buffer.empty() && !WriteAll(Fd, Buffer.data(), Buffer.size())) Errno = errno;
        // Cleared after a failure too; clear keeps the capacity, so the reserved block is reused.
        Buffer.clear();
        return Errno == 0;
    }
};

// libspng's write callback. It flushes before the buffer would outgrow its capacity: with 262,000
// of 262,144 bytes held, 500 more trigger a flush and then become the new contents. A piece larger
// than the whole capacity makes the buffer grow after the flush.
int Write(spng_ctx*, void* User, void* Data, size_t Length) {
    auto* sink = static_cast<TSink*>(User);
    if (sink->Buffer.size() + Length > sink->Buffer.capacity() && !sink->Flush()) return SPNG_IO_ERROR;
    const char* p = static_cast<const char*>(Data);
    sink->Buffer.insert(sink->Buffer.end(), p, p + Length);
    return 0;
}

void CopyKey(char (&To)[80], const std::string& Key) {
    // PNG keywords are 1 to 79 Latin-1 characters.
    std::strncpy(To, Key.empty() ? "Comment" : Key.c_str(), sizeof To - 1);
    // strncpy adds no terminator when the key has 79 bytes or more; such a key is cut to its first
    // 79.
    To[sizeof To - 1] = '\0';
}

}  // namespace

// Needs one alpha byte per pixel when Content.Alpha is set. Everything handed to libspng by
// pointer (sink, texts, profile, EXIF) is a local of this function's scope, because the chunks are
// written only once encoding starts. Fd stays open.
void WritePng(int Fd, const std::string& Name, const platform::TBitmap& Bitmap, const TImageInfo& Info,
              const TPngContent& Content) {
    const platform::TSurface& s = Bitmap.Surface();
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    TSink sink{Fd, 0, {}};
    sink.Buffer.reserve(1 << 18);
    const auto check = [&](int Result) {
        if (Result == 0 || Result == SPNG_EOI) return;
        // A failed write reaches libspng only as a general I/O error, so the system's own reason
        // is preferred when the sink has one.
        if (sink.Errno != 0) throw EImageFile(Name, SystemError(sink.Errno));
        throw EImageFile(Name, std::string("cannot encode the picture: ") + spng_strerror(Result));
    };
    check(spng_set_png_stream(ctx.get(), Write, &sink));

    const bool alpha = Content.Alpha != nullptr;
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(s.Width);
    ihdr.height = uint32_t(s.Height);
    ihdr.bit_depth = 8;
    ihdr.color_type = uint8_t(Content.Grey ? (alpha ? SPNG_COLOR_TYPE_GRAYSCALE_ALPHA : SPNG_COLOR_TYPE_GRAYSCALE)
                                           : (alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR));
    check(spng_set_ihdr(ctx.get(), &ihdr));
    // Levels 1 and 2 deflate with run-length matches only: on photographs
    // they are three to five times faster than deflate's level 6 and no
    // larger. Level 1 filters every row with "up", level 2 picks the filter
    // per row (a pass per filter, a few per cent smaller). Levels 3 to 9 are
    // deflate's own, with per-row filters: slower, smallest for drawings.
    const int level = Content.Level;
    // Levels 0 to 9 become deflate levels 0, 6, 6, 3, 4 and so on up to 9: min(level, 1) * 6 gives
    // 0 for level 0, which stores the data undeflated, and 6 for levels 1 and 2.
    check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level <= 2 ? std::min(level, 1) * 6 : level));
    check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, level <= 2 ? Z_RLE : Z_FILTERED));
    check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE,
                          level == 0   ? SPNG_FILTER_CHOICE_NONE
                          : level == 1 ? SPNG_FILTER_CHOICE_UP
                                       : SPNG_FILTER_CHOICE_ALL));

    // The final 1 is PNG's unit for pixels per metre; 300 dots per inch is about 11811. Both
    // directions must be known, since the chunk holds the pair.
    if (Info.DotsPerMeterX > 0 && Info.DotsPerMeterY > 0) {
        spng_phys phys{uint32_t(Info.DotsPerMeterX), uint32_t(Info.DotsPerMeterY), 1};
        check(spng_set_phys(ctx.get(), &phys));
    }
    // Text chunks as iTXt (UTF-8), the XMP packet under its registered key.
    std::vector<std::pair<std::string, std::string>> entries = Info.Text;
    // ReadPng recognises the same key and puts the packet back into Info.Xmp instead of Info.Text.
    if (!Info.Xmp.empty()) entries.emplace_back("XML:com.adobe.xmp", Info.Xmp);
    // No entry may be added or changed from here on: a reallocation of entries would leave these
    // pointers dangling.
    std::vector<spng_text> text(entries.size());  // libspng keeps the pointers until encoding
    for (size_t i = 0; i < entries.size(); ++i) {
        CopyKey(text[i].keyword, entries[i].first);
        text[i].type = SPNG_ITXT;
        text[i].length = entries[i].second.size();
        text[i].text = entries[i].second.data();
        text[i].language_tag = const_cast<char*>("");
        text[i].translated_keyword = const_cast<char*>("");
    }
    if (!text.empty()) check(spng_set_text(ctx.get(), text.data(), uint32_t(text.size())));
    // Copied to chars because libspng's structure takes a non-const char pointer, and declared
    // outside the if so that the copy lives until the chunk is written.
    std::vector<char> icc(Info.Icc.begin(), Info.Icc.end());
    if (!icc.empty()) {
        spng_iccp iccp{};
        CopyKey(iccp.profile_name, "ICC profile");
        iccp.profile_len = icc.size();
        iccp.profile = icc.data();
        check(spng_set_iccp(ctx.get(), &iccp));
    }
    std::vector<char> exif(Info.Exif.begin(), Info.Exif.end());
    if (!exif.empty()) {
        spng_exif e{exif.size(), exif.data()};
        check(spng_set_exif(ctx.get(), &e));
    }

    // No picture is passed here; the rows follow one at a time. SPNG_FMT_PNG means they come in
    // the header's own layout, so the channels below must agree with color_type.
    // SPNG_ENCODE_FINALIZE ends the file after the last row, whose SPNG_EOI check accepts.
    check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const int channels = (Content.Grey ? 1 : 3) + (alpha ? 1 : 0);
    std::vector<uint8_t> row(size_t(s.Width) * size_t(channels));
    for (int32_t y = 0; y < s.Height; ++y) {
        const uint32_t* in = s.Pixels.data() + size_t(y) * size_t(s.Width);
        const uint8_t* a = alpha ? Content.Alpha->data() + size_t(y) * size_t(s.Width) : nullptr;
        uint8_t* out = row.data();
        for (int32_t x = 0; x < s.Width; ++x) {
            const uint32_t p = in[x];
            // A grey picture is expected to have equal channels, so the low byte stands for all
            // three. Otherwise 0xFF336699 goes out as 33, 66, 99. The pixel's top byte is not
            // written; alpha comes from its own plane.
            if (Content.Grey) {
                *out++ = uint8_t(p);
            } else {
                *out++ = uint8_t(p >> 16);
                *out++ = uint8_t(p >> 8);
                *out++ = uint8_t(p);
            }
            if (a != nullptr) *out++ = a[x];
        }
        check(spng_encode_row(ctx.get(), row.data(), row.size()));
    }
    // The sink flushes itself only when full, so the tail of the file is still in the buffer here.
    if (!sink.Flush()) throw EImageFile(Name, SystemError(sink.Errno));
}

}  // namespace qtbridge::detail

namespace qtbridge::detail {

namespace {

// libspng's read callback, which must deliver exactly Length bytes. A read may return fewer, as
// from a pipe, hence the loop; an end of file before that is reported as truncation.
int ReadSource(spng_ctx*, void* User, void* Out, size_t Length) {
    const auto* source = static_cast<const TPngSource*>(User);
    char* p = static_cast<char*>(Out);
    while (Length > 0) {
        const ssize_t n = ::read(source->Fd, p, Length);
        if (n == 0) return SPNG_IO_EOF;
        if (n < 0) {
            if (errno == EINTR) continue;
            return SPNG_IO_ERROR;
        }
        p += n;
        Length -= size_t(n);
    }
    return 0;
}

}  // namespace

// Palette is appended to, not cleared. S and Info are filled along the way, so after an exception
// they may hold part of a picture.
void ReadPng(const TPngSource& Source, const std::string& Name, platform::TSurface& S,
             std::vector<platform::TColor>& Palette, TImageInfo& Info) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    const auto check = [&](int Result) {
        if (Result == 0 || Result == SPNG_EOI) return;
        if (Result == SPNG_IO_EOF || Result == SPNG_EOF) throw EImageFile(Name, "the file is truncated");
        // Relies on errno still holding what the failed read in ReadSource left there.
        if (Result == SPNG_IO_ERROR) throw EImageFile(Name, SystemError(errno));
        if (Result == SPNG_EMEM) throw std::bad_alloc();
        throw EImageFile(Name, std::string("the picture cannot be decoded (") + spng_strerror(Result) + ")");
    };
    // Chunks are bounded (an ICC profile or EXIF block of megabytes is
    // already far beyond any real one); CRC errors refuse the image chunks
    // and drop the ancillary ones, as common decoders do.
    check(spng_set_chunk_limits(ctx.get(), size_t(16) << 20, size_t(64) << 20));
    check(spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    if (Source.Data != nullptr)
        check(spng_set_png_buffer(ctx.get(), Source.Data, Source.Size));
    else
        check(spng_set_png_stream(ctx.get(), ReadSource, const_cast<TPngSource*>(&Source)));
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr));
    // PNG limits each side to 2^31 - 1 and libspng refuses more, so the casts cannot turn
    // negative. The product is formed in size_t, as 50000 x 50000 already exceeds an int32_t.
    const int32_t w = int32_t(ihdr.width), h = int32_t(ihdr.height);
    const size_t n = size_t(w) * size_t(h);
    Info.Format = "png";
    Info.Width = w;
    Info.Height = h;
    Info.BitsPerChannel = ihdr.bit_depth == 16 ? 16 : 8;
    Info.Grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    Info.Palette = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;

    S.Width = w;
    S.Height = h;
    std::vector<uint8_t> alpha;
    if (ihdr.bit_depth != 16) {
        // Decoded in place: four bytes R, G, B, A a pixel fill the bitmap's
        // 32-bit pixels exactly, then each is reordered where it lies.
        S.Pixels.resize(n);
        check(spng_decode_image(ctx.get(), S.Pixels.data(), n * 4, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
        // The alpha plane is made only when a pixel is not opaque.
        auto* bytes = reinterpret_cast<const uint8_t*>(S.Pixels.data());
        // On a little-endian machine the fourth byte, A, is the top byte of the pixel. This test
        // has to precede the loop, which sets every top byte to 0xFF.
        const bool opaque = std::all_of(S.Pixels.begin(), S.Pixels.end(), [](uint32_t P) { return (P >> 24) == 0xFF; });
        if (!opaque) alpha.resize(n);
        // p points into the pixel being replaced, so its bytes are read before the store: 33 66 99
        // 80 gives alpha 0x80 and pixel 0xFF336699.
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = bytes + 4 * i;
            const uint8_t r = p[0], g = p[1], b = p[2];
            if (!opaque) alpha[i] = p[3];
            S.Pixels[i] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        }
    } else {
        S.Pixels.resize(n);
        alpha.resize(n);
        const auto put = [&](size_t Row, const uint16_t* In) {
            for (int32_t x = 0; x < w; ++x, In += 4) {
                const size_t i = Row * size_t(w) + size_t(x);
                S.Pixels[i] = 0xFF000000u | uint32_t(Round16(In[0])) << 16 | uint32_t(Round16(In[1])) << 8 |
                              Round16(In[2]);
                alpha[i] = Round16(In[3]);
            }
        };
        if (ihdr.interlace_method == 0) {
            // Row by row: no picture of 8 bytes a pixel.
            check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
            std::vector<uint16_t> row(size_t(w) * 4);
            for (;;) {
                spng_row_info info{};
                check(spng_get_row_info(ctx.get(), &info));
                const int result = spng_decode_row(ctx.get(), row.data(), row.size() * 2);
                check(result);
                put(info.row_num, row.data());
                // The last row arrives together with SPNG_EOI, so it is stored before the loop
                // ends.
                if (result == SPNG_EOI) break;
            }
        } else {
            // Interlaced rows are visited in several passes, so the picture is decoded whole: 4000
            // x 3000 takes 96,000,000 bytes here, against 32,000 for the single row above.
            std::vector<uint16_t> all(n * 4);
            check(spng_decode_image(ctx.get(), all.data(), all.size() * 2, SPNG_FMT_RGBA16, SPNG_DECODE_TRNS));
            for (int32_t y = 0; y < h; ++y) put(size_t(y), all.data() + size_t(y) * size_t(w) * 4);
        }
    }
    // An empty plane means fully opaque, and all_of is true for one that is already empty.
    if (std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; })) alpha = {};
    Info.Alpha = std::move(alpha);

    if (Info.Palette) {
        spng_plte plte{};
        if (spng_get_plte(ctx.get(), &plte) == 0) {
            // An indexed picture counts as grey when all its entries have equal channels; a single
            // (128, 128, 127) clears the flag.
            bool grey = true;
            for (uint32_t i = 0; i < plte.n_entries; ++i) {
                const auto& e = plte.entries[i];
                Palette.push_back(platform::RGB(e.red, e.green, e.blue));
                grey = grey && e.red == e.green && e.green == e.blue;
            }
            Info.Grey = grey;
        }
    }
    // Asked for after decoding, so that chunks standing behind the image data are found as well.
    spng_phys phys{};
    // Unit 0 gives only the pixel's aspect ratio, not a resolution, and is ignored.
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
        Info.DotsPerMeterX = int(std::min<uint32_t>(phys.ppu_x, INT32_MAX));
        Info.DotsPerMeterY = int(std::min<uint32_t>(phys.ppu_y, INT32_MAX));
    }
    uint32_t count = 0;
    // The first call only counts the entries, the second fills the array. Keys and values are
    // copied because libspng's memory goes with the context.
    if (spng_get_text(ctx.get(), nullptr, &count) == 0 && count > 0) {
        std::vector<spng_text> text(count);
        if (spng_get_text(ctx.get(), text.data(), &count) == 0)
            for (const auto& t : text) {
                const std::string key = t.keyword, value(t.text, t.length);
                if (key == "XML:com.adobe.xmp")
                    Info.Xmp = value;
                else if (key.rfind("Raw profile type", 0) != 0)
                    Info.Text.emplace_back(key, value);
            }
    }
    spng_iccp iccp{};
    if (spng_get_iccp(ctx.get(), &iccp) == 0) Info.Icc.assign(iccp.profile, iccp.profile + iccp.profile_len);
    spng_exif exif{};
    if (spng_get_exif(ctx.get(), &exif) == 0 && exif.length > 0) {
        const char* data = exif.data;
        size_t length = exif.length;
        // Offsets in EXIF count from the TIFF header, so a leading marker has to go before
        // ExifOrientation reads the block.
        if (length >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
            data += 6;
            length -= 6;
        }
        Info.Exif.assign(data, data + length);
        Info.Orientation = ExifOrientation(Info.Exif);
    }
}

}  // namespace qtbridge::detail
