// JPEG through libjpeg(-turbo): the scan count and the end marker checked
// before decoding; grey, RGB and Adobe CMYK read; comments as text, the
// density as resolution, the ICC profile from its APP2 markers.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <exception>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "handlers.h"
#include "steps.h"
#include "io.h"

namespace imagefile::detail {

namespace {

// libjpeg's errors jump back to the call that began the work; its warnings
// are collected for the notes.
struct TJpegError {
    jpeg_error_mgr Manager;
    // libjpeg calls its monitor every few rows and within each scan and
    // pass; the monitor makes the step check and jumps back when it stops.
    jpeg_progress_mgr Progress;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool Truncated;
    std::exception_ptr Stop;
};

void ErrorExit(j_common_ptr C) {
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    (*C->err->format_message)(C, e->Message);
    std::longjmp(e->Jump, 1);
}

void EmitMessage(j_common_ptr C, int Level) {
    if (Level >= 0) return;  // trace messages
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    if (C->err->msg_code == JWRN_JPEG_EOF) e->Truncated = true;
    char text[JMSG_LENGTH_MAX];
    (*C->err->format_message)(C, text);
    CaptureMessage(text);
}

void MonitorProgress(j_common_ptr C) {
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    if (StepStopped(e->Stop)) std::longjmp(e->Jump, 1);
}

void InitError(TJpegError& E) {
    E.Progress.progress_monitor = MonitorProgress;
    jpeg_std_error(&E.Manager);
    E.Manager.error_exit = ErrorExit;
    E.Manager.emit_message = EmitMessage;
    E.Message[0] = '\0';
    E.Truncated = false;
}

// The start-of-scan markers, counting no further than Limit + 1; Ended is
// false when the bytes end before the end-of-image marker.
int CountScans(const uint8_t* D, size_t N, int Limit, bool& Ended) {
    int scans = 0;
    Ended = true;
    size_t at = 2;
    for (;;) {
        if (scans > Limit) return scans;
        if (at + 2 > N) break;
        if (D[at] != 0xFF) return scans;  // not a marker where one must be: the decoder will say
        const uint8_t marker = D[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9) return scans;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (at + 4 > N) break;
        at += 2 + (size_t(D[at + 2]) << 8 | D[at + 3]);
        if (marker != 0xDA) continue;
        ++scans;
        // Entropy-coded data runs to the next marker that is not a stuffed
        // zero or a restart marker.
        while (at + 1 < N) {
            const void* ff = std::memchr(D + at, 0xFF, N - at);
            if (ff == nullptr) {
                at = N;
                break;
            }
            at = size_t(static_cast<const uint8_t*>(ff) - D);
            if (at + 1 >= N) break;
            const uint8_t next = D[at + 1];
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF) break;
            at += next == 0xFF ? 1 : 2;
        }
        if (at + 1 >= N) break;
    }
    Ended = false;
    return scans;
}

// What one decode needs, set up before the jump point so that nothing with
// a destructor is skipped by a jump.
struct TJpegJob {
    jpeg_decompress_struct Info;
    TJpegError Error;
    const uint8_t* Data;
    size_t Size;
    int64_t MaxPixels;
    TDecoded* Out;
    TImageInfo* Side;
    std::vector<uint8_t> Row;
    bool TooLarge = false;
    JDIMENSION Width = 0, Height = 0;
    int Components = 0;
};

// Row Y of a grey or CMYK picture, from J.Row into the picture's rows.
void PutRow(TJpegJob& J, JDIMENSION Y) {
    uint8_t* out = J.Out->Row(int32_t(Y));  // Blue, Green, Red
    const uint8_t* in = J.Row.data();
    for (JDIMENSION x = 0; x < J.Width; ++x, in += J.Components, out += 3) {
        if (J.Components == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            // Adobe's CMYK is stored inverted: each channel times K.
            const uint32_t k = in[3];
            out[0] = uint8_t(in[2] * k / 255);
            out[1] = uint8_t(in[1] * k / 255);
            out[2] = uint8_t(in[0] * k / 255);
        }
    }
}

void SaveMarkers(j_decompress_ptr C) {
    jpeg_save_markers(C, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(C, JPEG_APP0 + m, 0xFFFF);
}

std::string Trimmed(const uint8_t* D, size_t N) {
    std::string s(reinterpret_cast<const char*>(D), N);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Comments as text ("Key: value" as a key and its value, anything else a
// Description), the density, the ICC profile.
void ReadSideData(j_decompress_ptr C, TImageInfo& Info) {
    for (jpeg_saved_marker_ptr m = C->marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_COM) continue;
        const std::string s = Trimmed(m->data, m->data_length);
        const size_t colon = s.find(": "), space = s.find(' ');
        if (colon == std::string::npos || space < colon)
            Info.Text.emplace_back("Description", s);
        else
            Info.Text.emplace_back(s.substr(0, colon), s.substr(colon + 2));
    }
    if (C->density_unit == 1 || C->density_unit == 2) {
        const double perUnit = C->density_unit == 1 ? 100.0 / 2.54 : 100.0;
        Info.DotsPerMeterX = int(perUnit * C->X_density);
        Info.DotsPerMeterY = int(perUnit * C->Y_density);
    }
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(C, &icc, &length)) {
        Info.Icc.assign(icc, icc + length);
        std::free(icc);
    }
}

// The decode itself; false with Error.Message set when libjpeg failed.
bool RunDecode(TJpegJob& J) {
    if (setjmp(J.Error.Jump) != 0) return false;
    jpeg_mem_src(&J.Info, J.Data, static_cast<unsigned long>(J.Size));
    SaveMarkers(&J.Info);
    jpeg_read_header(&J.Info, TRUE);
    ReadSideData(&J.Info, *J.Side);
    // Colour comes as Blue, Green, Red, the picture's own order, straight
    // into its rows.
    if (J.Info.jpeg_color_space == JCS_CMYK || J.Info.jpeg_color_space == JCS_YCCK)
        J.Info.out_color_space = JCS_CMYK;
    else if (J.Info.num_components != 1)
        J.Info.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&J.Info);
    J.Width = J.Info.output_width;
    J.Height = J.Info.output_height;
    if (TooLarge(J.Width, J.Height, J.MaxPixels)) {
        J.TooLarge = true;
        return false;
    }
    jpeg_start_decompress(&J.Info);
    J.Components = J.Info.output_components;
    J.Out->Allocate(int32_t(J.Width), int32_t(J.Height));
    const bool direct = J.Info.out_color_space == JCS_EXT_BGR;
    if (!direct) J.Row.resize(size_t(J.Width) * size_t(J.Components));
    while (J.Info.output_scanline < J.Height) {
        const JDIMENSION y = J.Info.output_scanline;
        JSAMPROW row = direct ? J.Out->Row(int32_t(y)) : J.Row.data();
        if (jpeg_read_scanlines(&J.Info, &row, 1) != 1) break;
        if (!direct) PutRow(J, y);
    }
    jpeg_finish_decompress(&J.Info);
    return true;
}

class TJpeg : public THandler {
public:
    std::string Name() const override { return "jpeg"; }
    std::string Label() const override { return "JPEG"; }
    std::vector<std::string> Aliases() const override { return {"jpg", "jpe", "jfif"}; }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 3 && D[0] == 0xFF && D[1] == 0xD8 && D[2] == 0xFF;
    }
    std::string Refusal(const uint8_t* D, size_t N, TRelease) const override {
        bool ended = true;
        if (CountScans(D, N, kMaxJpegScans, ended) > kMaxJpegScans)
            return "it holds more than " + std::to_string(kMaxJpegScans) + " scans, more than any real picture needs";
        return ended ? "" : "the file is truncated";
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Grey = h.Resolution = h.Text = h.Icc = h.Exif = h.Xmp = h.Iptc = true;
        return h;
    }
    TOptionRange Quality() const override { return {true, 0, 100, kDefaultQuality}; }
    bool MetadataAfterEncoding() const override { return true; }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

void TJpeg::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                 TImageInfo& Info, std::vector<std::string>&) const {
    auto job = std::make_unique<TJpegJob>();
    job->Data = D;
    job->Size = N;
    job->MaxPixels = MaxPixels;
    job->Out = &Out;
    job->Side = &Info;
    InitError(job->Error);
    job->Info.err = &job->Error.Manager;
    jpeg_create_decompress(&job->Info);
    job->Info.progress = &job->Error.Progress;
    const bool ok = RunDecode(*job);
    const int components = job->Info.num_components;
    jpeg_destroy_decompress(&job->Info);
    if (job->Error.Stop) std::rethrow_exception(job->Error.Stop);
    if (job->TooLarge) RefuseSize(Name, job->Width, job->Height, MaxPixels);
    if (job->Error.Truncated) throw EImageFile(Name, "the file is truncated");
    if (!ok) throw EImageFile(Name, std::string("the picture cannot be decoded (") + job->Error.Message + ")");
    Info.Format = "jpeg";
    Info.Grey = components == 1;
}

// The encoder's destination: a buffer of 1 MiB passed on to the writer each
// time it is full, so that the file is never held whole. A write that fails
// jumps back like an error, its exception kept in Stop.
struct TJpegStream {
    jpeg_destination_mgr Manager;
    TWriter* Out = nullptr;
    std::vector<uint8_t> Buffer;
};

constexpr size_t kJpegBuffer = size_t(1) << 20;

void PassOn(j_compress_ptr C, size_t Size) {
    auto* d = reinterpret_cast<TJpegStream*>(C->dest);
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    try {
        d->Out->Write(d->Buffer.data(), Size);
    } catch (...) {
        e->Stop = std::current_exception();
    }
    // The jump is made outside the handler, which must be left first.
    if (e->Stop) std::longjmp(e->Jump, 1);
    d->Manager.next_output_byte = d->Buffer.data();
    d->Manager.free_in_buffer = kJpegBuffer;
}

void StartStream(j_compress_ptr C) {
    auto* d = reinterpret_cast<TJpegStream*>(C->dest);
    d->Manager.next_output_byte = d->Buffer.data();
    d->Manager.free_in_buffer = kJpegBuffer;
}
// libjpeg calls this with the buffer full.
boolean BufferFull(j_compress_ptr C) {
    PassOn(C, kJpegBuffer);
    return TRUE;
}
void EndStream(j_compress_ptr C) { PassOn(C, kJpegBuffer - C->dest->free_in_buffer); }

// The encoder's side.
struct TJpegEncodeJob {
    jpeg_compress_struct Info;
    TJpegError Error;
    const TEncodeRequest* Request;
    TJpegStream Dest;
    std::vector<uint8_t> Row;
};

void WriteComments(TJpegEncodeJob& J) {
    for (const auto& [key, value] : J.Request->Info->Text) {
        const std::string comment = key.empty() ? value : key + ": " + value;
        jpeg_write_marker(&J.Info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                          unsigned(std::min<size_t>(comment.size(), 65533)));
    }
}

void SetHeader(TJpegEncodeJob& J) {
    const TEncodeRequest& r = *J.Request;
    J.Info.image_width = JDIMENSION(r.Bitmap->Width());
    J.Info.image_height = JDIMENSION(r.Bitmap->Height());
    J.Info.input_components = r.Grey ? 1 : 3;
    // Colour is read straight from the picture's rows, Blue, Green, Red.
    J.Info.in_color_space = r.Grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&J.Info);
    jpeg_set_quality(&J.Info, r.Quality, TRUE);
    if (r.Carry.Resolution && r.Info->DotsPerMeterX > 0 && r.Info->DotsPerMeterY > 0) {
        J.Info.density_unit = 1;
        J.Info.X_density = UINT16(std::min(65535, (r.Info->DotsPerMeterX * 254 + 5000) / 10000));
        J.Info.Y_density = UINT16(std::min(65535, (r.Info->DotsPerMeterY * 254 + 5000) / 10000));
    }
}

bool RunEncode(TJpegEncodeJob& J) {
    if (setjmp(J.Error.Jump) != 0) return false;
    const TEncodeRequest& r = *J.Request;
    const platform::TBitmap& s = *r.Bitmap;
    J.Dest.Manager.init_destination = StartStream;
    J.Dest.Manager.empty_output_buffer = BufferFull;
    J.Dest.Manager.term_destination = EndStream;
    J.Info.dest = &J.Dest.Manager;
    SetHeader(J);
    jpeg_start_compress(&J.Info, TRUE);
    if (r.Carry.Text) WriteComments(J);
    if (r.Carry.Icc && !r.Info->Icc.empty())
        jpeg_write_icc_profile(&J.Info, r.Info->Icc.data(), unsigned(r.Info->Icc.size()));
    if (r.Grey) J.Row.resize(size_t(s.Width()));
    while (J.Info.next_scanline < J.Info.image_height) {
        const uint8_t* in = s.Row(int32_t(J.Info.next_scanline));  // Blue, Green, Red
        // libjpeg reads the rows it is given and never writes them.
        JSAMPROW row = const_cast<uint8_t*>(in);
        if (r.Grey) {
            for (int32_t x = 0; x < s.Width(); ++x) J.Row[size_t(x)] = in[3 * x];
            row = J.Row.data();
        }
        jpeg_write_scanlines(&J.Info, &row, 1);
    }
    jpeg_finish_compress(&J.Info);
    return true;
}

void TJpeg::Save(const TEncodeRequest& R, TWriter& Out) const {
    auto job = std::make_unique<TJpegEncodeJob>();
    job->Request = &R;
    job->Dest.Out = &Out;
    job->Dest.Buffer.resize(kJpegBuffer);
    InitError(job->Error);
    job->Info.err = &job->Error.Manager;
    jpeg_create_compress(&job->Info);
    job->Info.progress = &job->Error.Progress;
    const bool ok = RunEncode(*job);
    jpeg_destroy_compress(&job->Info);
    if (job->Error.Stop) std::rethrow_exception(job->Error.Stop);
    if (!ok) throw EImageFile(R.Name, std::string("cannot encode the picture (") + job->Error.Message + ")");
}

}  // namespace

std::shared_ptr<const THandler> JpegHandler() { return std::make_shared<TJpeg>(); }

}  // namespace imagefile::detail
