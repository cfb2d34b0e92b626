// WebP through libwebp: still pictures decoded straight into the bitmap's
// pixels, animations through the animation decoder (the first frame on its
// canvas); the ICC profile from its chunk. Written lossy, or lossless at
// quality 100.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>

#include "handlers.h"
#include "steps.h"

namespace imagefile::detail {

namespace {

using TDemux = std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)>;

void ReadIcc(const WebPData& Data, TImageInfo& Info) {
    TDemux demux(WebPDemux(&Data), WebPDemuxDelete);
    if (!demux) return;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        Info.Icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// The first frame of an animation as the animation decoder composes it.
void DecodeAnimation(const WebPData& Data, const std::string& Name, const TDecoded& Out, TImageInfo& Info) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&Data, &options),
                                                                          WebPAnimDecoderDelete);
    WebPAnimInfo anim;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &anim) ||
        !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        throw EImageFile(Name, "the picture cannot be decoded (a damaged animation)");
    // The decoder's canvas is B, G, R, A bytes, the top row first.
    const size_t w = size_t(Out.Width);
    for (int32_t y = 0; y < Out.Height; ++y) {
        const uint8_t* in = frame + size_t(y) * w * 4;
        uint8_t* out = Out.Row(y);
        for (size_t x = 0; x < w; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
        PutAlphaRow(Info, Out, y, in + 3, 4);
    }
    Info.Frames = int(std::max<uint32_t>(1, anim.frame_count));
}

[[noreturn]] void Damaged(const std::string& Name) {
    throw EImageFile(Name, "the picture cannot be decoded (a damaged bitstream)");
}

// A still picture: B, G, R bytes straight into the rows, which libwebp
// writes from the top down and which are then put bottom row first. The
// alpha, which libwebp gives only beside colour, comes from a second decode
// into luma, chroma and alpha planes (the colour planes dropped), so that
// no picture of 4 bytes a pixel is made.
void DecodeStill(const uint8_t* D, size_t N, const std::string& Name, bool Alpha, const TDecoded& Out,
                 TImageInfo& Info) {
    const ptrdiff_t stride = Out.Stride();
    if (WebPDecodeBGRInto(D, N, Out.Pixels.Data(), Out.Pixels.Size(), int(stride)) == nullptr) Damaged(Name);
    std::vector<uint8_t> swap(static_cast<size_t>(stride));
    for (int32_t y = 0; y < Out.Height / 2; ++y) {
        uint8_t* top = Out.Pixels.Data() + ptrdiff_t(y) * stride;
        uint8_t* bottom = Out.Pixels.Data() + ptrdiff_t(Out.Height - 1 - y) * stride;
        std::memcpy(swap.data(), top, size_t(stride));
        std::memcpy(top, bottom, size_t(stride));
        std::memcpy(bottom, swap.data(), size_t(stride));
    }
    if (!Alpha) return;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) Damaged(Name);
    const size_t w = size_t(Out.Width), h = size_t(Out.Height), cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> luma(w * h), u(cw * ch), v(cw * ch);
    std::vector<uint8_t> alpha(w * h);
    WebPYUVABuffer& planes = config.output.u.YUVA;
    config.output.colorspace = MODE_YUVA;
    config.output.is_external_memory = 1;
    planes = {luma.data(), u.data(), v.data(), alpha.data(), int(w), int(cw), int(cw), int(w),
              luma.size(), u.size(), v.size(), alpha.size()};
    const VP8StatusCode status = WebPDecode(D, N, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) Damaged(Name);
    Info.Alpha = std::move(alpha);
}

class TWebp : public THandler {
public:
    std::string Name() const override { return "webp"; }
    std::string Label() const override { return "WebP"; }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 12 && std::memcmp(D, "RIFF", 4) == 0 && std::memcmp(D + 8, "WEBP", 4) == 0;
    }
    TDeclared Declared(const uint8_t* D, size_t N) const override {
        TDeclared d;
        int w = 0, h = 0;
        if (WebPGetInfo(D, N, &w, &h)) d = {true, w, h, 0};
        return d;
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Alpha = h.Icc = h.Exif = h.Xmp = true;
        return h;
    }
    TOptionRange Quality() const override { return {true, 0, 100, kDefaultQuality}; }
    bool MetadataAfterEncoding() const override { return true; }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

void TWebp::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                 TImageInfo& Info, std::vector<std::string>&) const {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(D, N, &features) != VP8_STATUS_OK)
        throw EImageFile(Name, "the picture cannot be decoded (not a WebP bitstream)");
    const WebPData data{D, N};
    int w = features.width, h = features.height;
    if (features.has_animation) {
        TDemux demux(WebPDemux(&data), WebPDemuxDelete);
        if (!demux) throw EImageFile(Name, "the file is truncated");
        w = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
        h = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    }
    MakePicture(Out, w, h, MaxPixels, Name);
    Info.Format = "webp";
    if (features.has_animation) {
        DecodeAnimation(data, Name, Out, Info);
    } else {
        DecodeStill(D, N, Name, features.has_alpha != 0, Out, Info);
    }
    DropOpaqueAlpha(Info);
    Out.AlphaFormat = features.has_alpha != 0;
    ReadIcc(data, Info);
}

int WriteChunk(const uint8_t* Data, size_t Size, const WebPPicture* Picture) {
    auto* out = static_cast<std::vector<uint8_t>*>(Picture->custom_ptr);
    out->insert(out->end(), Data, Data + Size);
    return 1;
}

// The picture as libwebp's ARGB, filled from the bitmap's rows a row at a
// time, alpha merged in when there is one (opaque otherwise).
bool Import(const TEncodeRequest& R, WebPPicture& P) {
    const platform::TBitmap& s = *R.Bitmap;
    P.width = s.Width();
    P.height = s.Height();
    if (!WebPPictureAlloc(&P)) return false;
    const size_t w = size_t(s.Width());
    for (int32_t y = 0; y < s.Height(); ++y) {
        const uint8_t* in = s.Row(y);  // Blue, Green, Red
        const uint8_t* a = R.Alpha != nullptr ? R.Alpha->data() + size_t(y) * w : nullptr;
        uint32_t* out = P.argb + ptrdiff_t(y) * P.argb_stride;
        for (size_t x = 0; x < w; ++x, in += 3)
            out[x] = uint32_t(a != nullptr ? a[x] : 0xFF) << 24 | (GetRgb(in) & 0xFFFFFFu);
    }
    return true;
}

// The ICC profile in its chunk, through the muxer.
std::vector<uint8_t> WithIcc(const std::vector<uint8_t>& File, const std::vector<uint8_t>& Icc) {
    const WebPData image{File.data(), File.size()}, icc{Icc.data(), Icc.size()};
    std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxCreate(&image, 0), WebPMuxDelete);
    WebPData assembled{nullptr, 0};
    if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return File;
    std::vector<uint8_t> out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}

void TWebp::Save(const TEncodeRequest& R, TWriter& Out) const {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) throw EImageFile(R.Name, "cannot encode the picture");
    config.quality = float(R.Quality);
    config.lossless = R.Quality >= 100 ? 1 : 0;
    picture.use_argb = 1;
    std::vector<uint8_t> file;
    picture.writer = WriteChunk;
    picture.custom_ptr = &file;
    // libwebp reports its progress a few times a pass: the step check
    // stops the encoder there.
    std::exception_ptr stop;
    picture.progress_hook = [](int, const WebPPicture* P) { return StepStopped(*static_cast<std::exception_ptr*>(P->user_data)) ? 0 : 1; };
    picture.user_data = &stop;
    const bool ok = Import(R, picture) && WebPEncode(&config, &picture);
    const int error = picture.error_code;
    WebPPictureFree(&picture);
    if (stop) std::rethrow_exception(stop);
    if (!ok) throw EImageFile(R.Name, "cannot encode the picture (libwebp error " + std::to_string(error) + ")");
    if (R.Carry.Icc && !R.Info->Icc.empty()) file = WithIcc(file, R.Info->Icc);
    Out.Write(file.data(), file.size());
}

}  // namespace

std::shared_ptr<const THandler> WebpHandler() { return std::make_shared<TWebp>(); }

}  // namespace imagefile::detail
