#include "imagefile_checks.h"

#include <cstdlib>
#include <cstring>

#include <glarion/qt/imagefile.h>

namespace qtbridge::detail {

namespace {

uint32_t LE(const uint8_t* B, int Bytes) {
    uint32_t v = 0;
    for (int k = Bytes - 1; k >= 0; --k) v = (v << 8) | B[k];
    return v;
}
uint32_t BE32(const uint8_t* B) { return uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3]; }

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

// A PNG's chunks: each type four ASCII letters, each inside the file, and the
// compressed image data bounded by what the picture can need. Deflate's stored
// blocks add 5 bytes in 65,535, so anything far beyond the raw size is not a
// picture but a decompression bomb (a 1 x 1 header over megabytes of deflated
// zeros that the decoder would inflate to its end).
std::string CheckPng(const uint8_t* D, size_t N, TRelease Release) {
    int64_t raw = 0, idat = 0;
    int small = 0;
    TWindow window(D, Release);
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
            if (raw > 0 && idat > raw + raw / 64 + 4096)
                return "it holds far more image data than a picture of its size needs";
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + size_t(length);
    }
    return {};
}

}  // namespace

bool IsPng(const uint8_t* D, size_t N) { return N >= 8 && std::memcmp(D, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(const uint8_t* D, size_t N) { return N >= 3 && D[0] == 0xFF && D[1] == 0xD8 && D[2] == 0xFF; }

TDeclared ReadDeclaredSize(const uint8_t* D, size_t N) {
    TDeclared d;
    if (N >= 26 && D[0] == 'B' && D[1] == 'M') {
        const uint32_t headerSize = LE(D + 14, 4);
        if (headerSize == 12) {
            d.Known = true;
            d.Width = LE(D + 18, 2);
            d.Height = LE(D + 20, 2);
        } else if (headerSize >= 40 && N >= 34) {
            d.Known = true;
            d.Width = std::abs(int64_t(int32_t(LE(D + 18, 4))));
            d.Height = std::abs(int64_t(int32_t(LE(D + 22, 4))));
            const uint32_t bits = LE(D + 28, 2), compression = LE(D + 30, 4);
            if (compression == 0 && bits >= 1 && bits <= 32) {
                // Rows of up to 2^34 bytes times up to 2^31 rows overflow 64
                // bits: saturate, such a file is truncated whatever it holds.
                const int64_t row = ((d.Width * bits + 31) / 32) * 4, offset = LE(D + 10, 4);
                d.NeededBytes = d.Height != 0 && row > (INT64_MAX - offset) / d.Height ? INT64_MAX
                                                                                        : offset + row * d.Height;
            }
        }
    } else if (N >= 24 && IsPng(D, N) && std::memcmp(D + 12, "IHDR", 4) == 0) {
        d.Known = true;
        d.Width = BE32(D + 16);
        d.Height = BE32(D + 20);
    }
    return d;
}

int CountJpegScans(const uint8_t* D, size_t N, int Limit, bool* Ended, TRelease Release) {
    int scans = 0;
    TWindow window(D, Release);
    if (Ended != nullptr) *Ended = true;  // unless the walk runs out of bytes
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
        const size_t length = size_t(D[at + 2]) << 8 | D[at + 3];
        at += 2 + length;
        if (marker != 0xDA) continue;
        ++scans;
        // Entropy-coded data runs to the next marker that is not a stuffed
        // zero or a restart marker.
        while (at < N) {
            window.Passed(at);
            const void* ff = std::memchr(D + at, 0xFF, N - at);
            if (ff == nullptr) {
                at = N;
                break;
            }
            at = size_t(static_cast<const uint8_t*>(ff) - D);
            if (at + 1 >= N) break;
            const uint8_t next = D[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
        if (at + 1 >= N) break;
    }
    // The bytes ran out before the end-of-image marker.
    if (Ended != nullptr) *Ended = false;
    return scans;
}

std::string CheckStructure(const uint8_t* D, size_t N, TRelease Release) {
    if (IsPng(D, N)) return CheckPng(D, N, Release);
    if (IsJpeg(D, N)) {
        bool ended = true;
        const int scans = CountJpegScans(D, N, kMaxJpegScans, &ended, Release);
        if (scans > kMaxJpegScans)
            return "it holds more than " + std::to_string(kMaxJpegScans) + " scans, more than any real picture needs";
        if (!ended) return "the file is truncated";
    }
    return {};
}

}  // namespace qtbridge::detail
