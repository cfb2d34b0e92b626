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
void DecodeAnimation(const WebPData& Data, const std::string& Name, platform::TSurface& S, TImageInfo& Info) {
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
    std::memcpy(S.Pixels.data(), frame, S.Pixels.size() * 4);
    Info.Frames = int(std::max<uint32_t>(1, anim.frame_count));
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
    MakeSurface(Out.Surface, w, h, MaxPixels, Name);
    Info.Format = "webp";
    if (features.has_animation) {
        DecodeAnimation(data, Name, Out.Surface, Info);
    } else {
        // B, G, R, A bytes are the bitmap's 0xAARRGGBB pixels in memory.
        auto* bytes = reinterpret_cast<uint8_t*>(Out.Surface.Pixels.data());
        const size_t size = Out.Surface.Pixels.size() * 4;
        if (WebPDecodeBGRAInto(D, N, bytes, size, w * 4) == nullptr)
            throw EImageFile(Name, "the picture cannot be decoded (a damaged bitstream)");
    }
    SplitAlpha(Out.Surface, Info);
    Out.AlphaFormat = features.has_alpha != 0;
    ReadIcc(data, Info);
}

int WriteChunk(const uint8_t* Data, size_t Size, const WebPPicture* Picture) {
    auto* out = static_cast<std::vector<uint8_t>*>(Picture->custom_ptr);
    out->insert(out->end(), Data, Data + Size);
    return 1;
}

// The picture as libwebp's ARGB, alpha merged in when there is one.
bool Import(const TEncodeRequest& R, WebPPicture& P) {
    const platform::TSurface s = R.Bitmap->ToSurface();
    P.width = s.Width;
    P.height = s.Height;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.Pixels.data());
    if (R.Alpha == nullptr) return WebPPictureImportBGRX(&P, bytes, s.Width * 4) != 0;
    std::vector<uint32_t> argb(s.Pixels.size());
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = (s.Pixels[i] & 0xFFFFFFu) | uint32_t((*R.Alpha)[i]) << 24;
    return WebPPictureImportBGRA(&P, reinterpret_cast<const uint8_t*>(argb.data()), s.Width * 4) != 0;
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
