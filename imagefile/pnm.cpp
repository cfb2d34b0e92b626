// PBM, PGM and PPM: the plain (P1, P2, P3) and raw (P4, P5, P6) forms of
// 1 to 16 bits a sample, read as bilevel palette, grey and colour pictures;
// written raw, as each name's kind holds the picture (a note where it
// cannot hold all of it).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "handlers.h"

namespace imagefile::detail {

namespace {

// What ReadHeader finds. Data never exceeds the size of the file, so that RawComplete's N - Data
// cannot wrap.
struct THeader {
    int Kind = 0;  // 1..6: the digit after 'P'
    int64_t Width = 0, Height = 0;
    uint32_t Max = 1;
    size_t Data = 0;  // where the raster starts
};

// Skips white space and comments; false at the end of the bytes.
bool SkipSpace(const uint8_t* D, size_t N, size_t& At) {
    while (At < N) {
        if (D[At] == '#') {
            while (At < N && D[At] != '\n' && D[At] != '\r') ++At;
        } else if (std::isspace(D[At]) != 0) {
            ++At;
        } else {
            return true;
        }
    }
    return false;
}

// Reads one decimal number after any white space and comments, leaving At just past its last
// digit; false when no digit is there.
bool Number(const uint8_t* D, size_t N, size_t& At, int64_t& Value) {
    if (!SkipSpace(D, N, At) || std::isdigit(D[At]) == 0) return false;
    Value = 0;
    while (At < N && std::isdigit(D[At]) != 0) {
        Value = Value * 10 + (D[At++] - '0');
        // Checked after every digit, so Value is at most INT32_MAX before the next multiplication
        // and cannot overflow 64 bits.
        if (Value > INT32_MAX) return false;
    }
    return true;
}

bool ReadHeader(const uint8_t* D, size_t N, THeader& H) {
    if (N < 3 || D[0] != 'P' || D[1] < '1' || D[1] > '6') return false;
    H.Kind = D[1] - '0';
    size_t at = 2;
    int64_t max = 1;
    if (!Number(D, N, at, H.Width) || !Number(D, N, at, H.Height)) return false;
    // P1 and P4 have no such number and keep 1; a maximum of 0 is refused, as Load divides by it.
    if (H.Kind != 1 && H.Kind != 4 && (!Number(D, N, at, max) || max < 1 || max > 65535)) return false;
    H.Max = uint32_t(max);
    // One white space character ends the header of the raw forms.
    if (at < N && std::isspace(D[at]) != 0) ++at;
    H.Data = at;
    return true;
}

int Channels(const THeader& H) { return H.Kind == 3 || H.Kind == 6 ? 3 : 1; }

// The samples of the plain forms, each a decimal number (P1: single digits
// that may touch), a row's worth at a time from At on.
bool ReadPlain(const uint8_t* D, size_t N, const THeader& H, size_t& At, std::vector<uint32_t>& Samples) {
    // The size of Samples sets how many numbers are taken, and At carries on from row to row,
    // whatever the line breaks in the file.
    for (uint32_t& s : Samples) {
        if (!SkipSpace(D, N, At)) return false;
        if (H.Kind == 1) {
            // One digit is one sample, so "101" is three; Number would read it as a hundred and
            // one.
            if (D[At] != '0' && D[At] != '1') return false;
            s = D[At++] - '0';
            continue;
        }
        int64_t v = 0;
        if (!Number(D, N, At, v)) return false;
        // Clamped so that Load's scaling to 8 bits cannot pass 255.
        s = uint32_t(std::min<int64_t>(v, H.Max));
    }
    return true;
}

// Whether the raw forms' bytes hold every row.
bool RawComplete(size_t N, const THeader& H) {
    const size_t rest = N - H.Data, w = size_t(H.Width);
    // Rows are padded to whole bytes: a width of 10 takes 2.
    if (H.Kind == 4) return rest >= (w + 7) / 8 * size_t(H.Height);
    const size_t bytes = H.Max > 255 ? 2 : 1;
    return rest / bytes >= w * size_t(Channels(H)) * size_t(H.Height);
}

// Row Y's samples of the raw forms (RawComplete first).
void ReadRaw(const uint8_t* D, const THeader& H, size_t Y, std::vector<uint32_t>& Samples) {
    const uint8_t* p = D + H.Data;
    const size_t w = size_t(H.Width);
    if (H.Kind == 4) {
        const uint8_t* row = p + Y * ((w + 7) / 8);
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted down by 5.
        for (size_t x = 0; x < w; ++x) Samples[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        return;
    }
    const size_t bytes = H.Max > 255 ? 2 : 1, n = Samples.size();
    const uint8_t* row = p + Y * n * bytes;
    // Two-byte samples have the high byte first: 1 then 2 is 258. Values above Max are clamped as
    // in ReadPlain.
    for (size_t i = 0; i < n; ++i)
        Samples[i] = std::min(H.Max, bytes == 2 ? uint32_t(row[2 * i]) << 8 | row[2 * i + 1] : uint32_t(row[i]));
}

// One class for three names: FName decides what Holds reports and Save writes, while Load goes by
// the file's own digit and reads all six kinds under any of the names.
class TPnm : public THandler {
public:
    explicit TPnm(const char* Name) : FName(Name) {}
    std::string Name() const override { return FName; }
    std::string Label() const override {
        std::string s = FName;
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        return s;
    }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 3 && D[0] == 'P' && D[1] >= '1' && D[1] <= '6' && std::isspace(D[2]) != 0;
    }
    TDeclared Declared(const uint8_t* D, size_t N) const override {
        THeader h;
        TDeclared d;
        if (ReadHeader(D, N, h)) d = {true, h.Width, h.Height, 0};
        return d;
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Resolution = false;
        // Both are false for pbm; NoteLostColour on the save side then tests for black and white
        // instead of grey levels.
        h.Grey = FName == "pgm";
        h.Colour = FName == "ppm";
        return h;
    }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;

private:
    std::string FName;
};

void TPnm::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                TImageInfo& Info, std::vector<std::string>&) const {
    THeader h;
    if (!ReadHeader(D, N, h)) throw EImageFile(Name, "the file is damaged (a PNM header)");
    MakePicture(Out, h.Width, h.Height, MaxPixels, Name);
    const int channels = Channels(h);
    const bool plain = h.Kind <= 3;
    // The raw forms are measured before ReadRaw indexes them unchecked; the plain ones have no
    // fixed length and are found short while reading.
    if (!plain && !RawComplete(N, h)) throw EImageFile(Name, "the file is truncated");
    std::vector<uint32_t> samples(size_t(Out.Width) * size_t(channels));
    const bool bilevel = h.Kind == 1 || h.Kind == 4;
    // Scales to 0..255 with rounding: with Max 15, 7 becomes (1785 + 7) / 15 = 119. With 16 bits
    // the largest product, 65535 * 255, still fits 32 bits.
    const auto to8 = [&](uint32_t V) { return uint8_t(h.Max == 255 ? V : (V * 255 + h.Max / 2) / h.Max); };
    size_t at = h.Data;
    // Rows must go in order from the top, since the plain forms only move at forward.
    for (int32_t y = 0; y < Out.Height; ++y) {
        if (plain && !ReadPlain(D, N, h, at, samples)) throw EImageFile(Name, "the file is truncated");
        if (!plain) ReadRaw(D, h, size_t(y), samples);
        uint8_t* out = Out.Row(y);
        for (size_t x = 0; x < size_t(Out.Width); ++x, out += 3) {
            const uint32_t* s = &samples[x * size_t(channels)];
            if (bilevel) {
                // A set bit is black in PBM.
                out[0] = out[1] = out[2] = s[0] != 0 ? 0 : 255;
            } else if (channels == 1) {
                out[0] = out[1] = out[2] = to8(s[0]);
            } else {
                out[0] = to8(s[2]);
                out[1] = to8(s[1]);
                out[2] = to8(s[0]);
            }
        }
    }
    Info.Format = h.Kind == 1 || h.Kind == 4 ? "pbm" : channels == 1 ? "pgm" : "ppm";
    Info.Grey = channels == 1;
    Info.BitsPerChannel = h.Max > 255 ? 16 : 8;
    if (bilevel) {
        Info.Palette = true;
        // White first, so that the index equals the file's bit.
        Out.Palette = {platform::RGB(255, 255, 255), platform::RGB(0, 0, 0)};
    }
}

// A grey level as the luminance of the three channels (ITU-R 601 weights).
uint32_t Grey(uint32_t P) {
    // The weights add up to 1000 and the 500 rounds: pure red gives 76745 / 1000 = 76, white stays
    // 255.
    return (((P >> 16) & 0xFF) * 299 + ((P >> 8) & 0xFF) * 587 + (P & 0xFF) * 114 + 500) / 1000;
}

void TPnm::Save(const TEncodeRequest& R, TWriter& Out) const {
    const platform::TBitmap& s = *R.Bitmap;
    const int kind = FName == "pbm" ? 4 : FName == "pgm" ? 5 : 6;
    char header[64];
    const int length = std::snprintf(header, sizeof header, kind == 4 ? "P%d\n%d %d\n" : "P%d\n%d %d\n255\n", kind,
                                     int(s.Width()), int(s.Height()));
    Out.Write(header, size_t(length));
    const size_t w = size_t(s.Width()), row = kind == 4 ? (w + 7) / 8 : w * (kind == 6 ? 3 : 1);
    std::vector<uint8_t> line(row);
    for (size_t y = 0; y < size_t(s.Height()); ++y) {
        // Bits are only ever added to a P4 line, so the last row's would show through without
        // this; it also leaves the padding bits 0.
        std::fill(line.begin(), line.end(), 0);
        for (size_t x = 0; x < w; ++x) {
            const uint32_t p = s.Argb(int32_t(x), int32_t(y));
            if (kind == 6) {
                line[3 * x] = uint8_t(p >> 16);
                line[3 * x + 1] = uint8_t(p >> 8);
                line[3 * x + 2] = uint8_t(p);
            } else if (kind == 5) {
                // With R.Grey the three channels are equal, so the low byte is the level already.
                line[x] = uint8_t(R.Grey ? p & 0xFF : Grey(p));
            } else if (Grey(p) < 128) {
                // Set bits are black, the leftmost pixel in the top bit: x = 10 sets 0x20 in byte
                // 1.
                line[x / 8] = uint8_t(line[x / 8] | (0x80 >> (x % 8)));
            }
        }
        Out.Write(line.data(), line.size());
    }
}

}  // namespace

std::vector<std::shared_ptr<const THandler>> PnmHandlers() {
    return {std::make_shared<TPnm>("ppm"), std::make_shared<TPnm>("pgm"), std::make_shared<TPnm>("pbm")};
}

}  // namespace imagefile::detail
