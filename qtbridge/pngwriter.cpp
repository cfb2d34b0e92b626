/*
 * Encodes a bitmap as an 8-bit PNG and streams it to an open descriptor. WritePng gives libspng
 * the header, options and metadata first, starts a progressive encode and then feeds it one packed
 * row at a time. libspng hands the encoded bytes to Write, which gathers them in a TSink and
 * passes them on in large blocks. A failed write leaves its errno in the sink, where WritePng
 * picks it up and raises it as EImageFile.
 */
#include "pngwriter.h"

#include <spng.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "imagefile_io.h"

namespace qtbridge::detail {

namespace {

struct TSink {
    int Fd;
    int Errno = 0;
    std::vector<char> Buffer;

    // The first failure sticks: once Errno is set, later calls write nothing and return false. The
    // buffer is emptied either way, and clear() keeps the capacity that Write uses as its limit.
    bool Flush() {
        if (Errno == 0 && !Buffer.empty() && !WriteAll(Fd, Buffer.data(), Buffer.size())) Errno = errno;
        Buffer.clear();
        return Errno == 0;
    }
};

int Write(spng_ctx*, void* User, void* Data, size_t Length) {
    auto* sink = static_cast<TSink*>(User);
    // Flushing before a chunk that would not fit keeps the vector from growing, unless one chunk
    // alone exceeds the capacity. With 262,000 of 262,144 bytes held, a chunk of 200 first sends
    // out the 262,000.
    if (sink->Buffer.size() + Length > sink->Buffer.capacity() && !sink->Flush()) return SPNG_IO_ERROR;
    const char* p = static_cast<const char*>(Data);
    sink->Buffer.insert(sink->Buffer.end(), p, p + Length);
    return 0;
}

void CopyKey(char (&To)[80], const std::string& Key) {
    // PNG keywords are 1 to 79 Latin-1 characters.
    std::strncpy(To, Key.empty() ? "Comment" : Key.c_str(), sizeof To - 1);
    // strncpy leaves no terminator when the key has 79 bytes or more; a key of 100 bytes keeps its
    // first 79.
    To[sizeof To - 1] = '\0';
}

}  // namespace

void WritePng(int Fd, const std::string& Name, const platform::TBitmap& Bitmap, const TImageInfo& Info,
              const TPngContent& Content) {
    const platform::TSurface& s = Bitmap.Surface();
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) throw std::bad_alloc();
    TSink sink{Fd, 0, {}};
    sink.Buffer.reserve(1 << 18);
    // SPNG_EOI reports that the last row is in, so it counts as success. The sink's errno is tried
    // first because libspng itself knows no more than SPNG_IO_ERROR.
    const auto check = [&](int Result) {
        if (Result == 0 || Result == SPNG_EOI) return;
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
    check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, Content.Level));
    // One filter for every row: the adaptive choice costs a pass per filter
    // and gains little on photographs; no filter when not compressing.
    check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE,
                          Content.Level == 0 ? SPNG_FILTER_CHOICE_NONE : SPNG_FILTER_CHOICE_UP));

    if (Info.DotsPerMeterX > 0 && Info.DotsPerMeterY > 0) {
        spng_phys phys{uint32_t(Info.DotsPerMeterX), uint32_t(Info.DotsPerMeterY), 1};
        check(spng_set_phys(ctx.get(), &phys));
    }
    std::vector<std::string> values;  // libspng keeps pointers until encoding
    std::vector<spng_text> text;
    // Room for every text plus the XMP entry, so push_back never reallocates; moving the strings
    // could invalidate the data() pointers already stored in text.
    values.reserve(Info.Text.size() + 1);
    for (const auto& [key, value] : Info.Text) {
        spng_text t{};
        CopyKey(t.keyword, key);
        values.push_back(value);
        t.type = SPNG_ITXT;
        t.length = values.back().size();
        t.text = values.back().data();
        t.language_tag = const_cast<char*>("");
        t.translated_keyword = const_cast<char*>("");
        text.push_back(t);
    }
    if (!Info.Xmp.empty()) {
        spng_text t{};
        CopyKey(t.keyword, "XML:com.adobe.xmp");
        values.push_back(Info.Xmp);
        t.type = SPNG_ITXT;
        t.length = values.back().size();
        t.text = values.back().data();
        t.language_tag = const_cast<char*>("");
        t.translated_keyword = const_cast<char*>("");
        text.push_back(t);
    }
    if (!text.empty()) check(spng_set_text(ctx.get(), text.data(), uint32_t(text.size())));
    // A mutable copy for libspng's char pointer, kept at function scope, like exif below, so that
    // it outlives the encoding.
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

    // With no image given, the progressive flag only starts the encode, so every setting must be
    // in place by now. FINALIZE makes libspng close the PNG after the last row.
    check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    const int channels = (Content.Grey ? 1 : 3) + (alpha ? 1 : 0);
    std::vector<uint8_t> row(size_t(s.Width) * size_t(channels));
    for (int32_t y = 0; y < s.Height; ++y) {
        const uint32_t* in = s.Pixels.data() + size_t(y) * size_t(s.Width);
        const uint8_t* a = alpha ? Content.Alpha->data() + size_t(y) * size_t(s.Width) : nullptr;
        uint8_t* out = row.data();
        for (int32_t x = 0; x < s.Width; ++x) {
            // Grey takes the lowest byte alone, which relies on equal channels: 0xFF808080 gives
            // 0x80. Colour turns 0xFF112233 into 0x11, 0x22, 0x33. The top byte is ignored;
            // opacity comes from Content.Alpha.
            const uint32_t p = in[x];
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
    // The tail that never filled the buffer goes out here; without this call the file would lack
    // its end.
    if (!sink.Flush()) throw EImageFile(Name, SystemError(sink.Errno));
}

}  // namespace qtbridge::detail
