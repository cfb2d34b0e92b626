/*
 * Weighs EXIF data by walking its directories and adding up what the tags declare, without copying
 * any value, and words a refusal when a cap is passed. WeighExif does the walk and ExifOverCaps
 * compares its totals with the caps. FileExifOverCaps finds the blocks inside a TIFF, JPEG or WebP
 * file and hands each to that same check, where an empty string means no cap was passed.
 * WebpFirstExifOnly shares the WebP chunk walk to rebuild a file that has several EXIF chunks.
 */
#include "exif_caps.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace imagefile::detail {

namespace {

uint64_t TypeSize(uint64_t Type) {
    switch (Type) {
        case 3: case 8: return 2;               // SHORT, SSHORT
        case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
        case 5: case 10: case 12: return 8;     // RATIONAL, SRATIONAL, DOUBLE
        // Unknown types land here too, so each of their values still counts as one byte.
        default: return 1;
    }
}

// The tags that point at further directories: SubIFDs, EXIF, GPS, interoperability.
bool PointsAtDirectory(uint64_t Tag) { return Tag == 0x014A || Tag == 0x8769 || Tag == 0x8825 || Tag == 0xA005; }

}  // namespace

// Directories wait on a stack, and each offset found, whether in a pointer tag or after the
// entries, is pushed without a check and tested when popped. Data without a classic TIFF header
// weighs nothing.
TExifWeight WeighExif(const uint8_t* Data, size_t Size) {
    TExifWeight w;
    TTiffWalk walk(Data, Size);
    if (!walk.Header()) return w;
    std::vector<uint64_t> pending{walk.Get(4, 4)};
    std::set<uint64_t> seen;
    // The walk goes on at exactly kMaxExifTags and stops one past it, so a total of 4097 tells
    // ExifOverCaps that the cap was passed, while 4096 is still accepted.
    while (!pending.empty() && seen.size() < kMaxExifDirectories && w.Tags <= kMaxExifTags) {
        const uint64_t at = pending.back();
        pending.pop_back();
        // Offset 0 ends a chain of directories. The seen set keeps directories that point at each
        // other from looping and from being weighed twice.
        if (at == 0 || at >= Size || !seen.insert(at).second) continue;
        const uint64_t entries = walk.Get(at, 2);
        // This is the declared count, taken before the entries are read, so it stands even when
        // the block ends before them.
        w.LargestDirectory = std::max(w.LargestDirectory, entries);
        for (uint64_t e = 0; e < entries && w.Tags <= kMaxExifTags; ++e) {
            const uint64_t entry = at + 2 + 12 * e;
            if (entry + 12 > Size) break;
            ++w.Tags;
            // A 32-bit count times at most 8 stays below 2^36, so neither the product nor the sum
            // over the capped tags can overflow 64 bits.
            const uint64_t tag = walk.Get(entry, 2), bytes = TypeSize(walk.Get(entry + 2, 2)) * walk.Get(entry + 4, 4);
            // A value of up to 4 bytes sits in the entry itself: two SHORTs add nothing, three add
            // 6 bytes.
            if (bytes > 4) w.ValueBytes += bytes;
            if (PointsAtDirectory(tag)) pending.push_back(walk.Get(entry + 8, 4));
        }
        // The next directory's offset follows the last entry. Past the end of the block Get
        // returns 0, which the check above drops.
        pending.push_back(walk.Get(at + 2 + 12 * entries, 4));
    }
    return w;
}

std::string ExifOverCaps(const uint8_t* Data, size_t Size) {
    const TExifWeight w = WeighExif(Data, Size);
    if (w.Tags > kMaxExifTags)
        return "more than " + std::to_string(kMaxExifTags) + " tags, the most carried";
    if (w.LargestDirectory > kMaxExifDirectoryTags)
        return "a directory of " + std::to_string(w.LargestDirectory) + " tags, more than the " +
               std::to_string(kMaxExifDirectoryTags) + " the metadata library reads";
    // Values laid side by side fit in the block; more means tags that share
    // their data, which a metadata library would copy once for each.
    if (w.ValueBytes > Size + kExifOverlapBytes)
        return "tags whose values add up to " + std::to_string(w.ValueBytes >> 20) + " MiB in a block of " +
               std::to_string(Size >> 10) + " KiB";
    return "";
}

namespace {

uint64_t Big16(const uint8_t* P) { return uint64_t(P[0]) << 8 | P[1]; }
uint64_t Little32(const uint8_t* P) { return P[0] | uint64_t(P[1]) << 8 | uint64_t(P[2]) << 16 | uint64_t(P[3]) << 24; }

// An EXIF payload, with or without the "Exif\0\0" that JPEG and some WebP
// writers put before it.
std::string PayloadOverCaps(const uint8_t* P, size_t N) {
    if (N >= 6 && std::memcmp(P, "Exif\0\0", 6) == 0) return ExifOverCaps(P + 6, N - 6);
    return ExifOverCaps(P, N);
}

std::string JpegExifOverCaps(const uint8_t* D, size_t N) {
    for (size_t at = 2; at + 4 <= N && D[at] == 0xFF;) {
        const uint8_t marker = D[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;  // the scans begin: no more markers of metadata
        const size_t length = Big16(D + at + 2);
        // The length counts its own two bytes, so anything below 2 would make the payload size
        // below wrap around.
        if (length < 2 || at + 2 + length > N) break;
        if (marker == 0xE1) {
            // An APP1 segment whose payload has no TIFF header weighs nothing and the walk goes
            // on.
            const std::string over = PayloadOverCaps(D + at + 4, length - 2);
            if (!over.empty()) return over;
        }
        at += 2 + length;
    }
    return "";
}

// Visits a WebP's chunks after its header (type, payload, size) while Visit
// returns true; a chunk that runs past the file ends the walk.
void WebpChunks(const uint8_t* D, size_t N, const std::function<bool(const uint8_t*, size_t, size_t)>& Visit) {
    for (size_t at = 12; at + 8 <= N;) {
        const uint64_t size = Little32(D + at + 4);
        if (size > N - at - 8 || !Visit(D + at, at, size_t(size))) break;
        // Chunks are padded to an even size: a payload of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size_t(size) + (size & 1);
    }
}

std::string WebpExifOverCaps(const uint8_t* D, size_t N) {
    std::string over;
    WebpChunks(D, N, [&](const uint8_t* Chunk, size_t, size_t Size) {
        if (std::memcmp(Chunk, "EXIF", 4) == 0) over = PayloadOverCaps(Chunk + 8, Size);
        return over.empty();
    });
    return over;
}

}  // namespace

std::string FileExifOverCaps(const std::string& Format, const uint8_t* Data, size_t Size) {
    if (Format == "tiff") return ExifOverCaps(Data, Size);
    if (Format == "jpeg") return JpegExifOverCaps(Data, Size);
    if (Format == "webp") return WebpExifOverCaps(Data, Size);
    return "";
}

std::vector<uint8_t> WebpFirstExifOnly(const uint8_t* D, size_t N, int& Chunks) {
    const auto isExif = [](const uint8_t* Chunk) { return std::memcmp(Chunk, "EXIF", 4) == 0; };
    Chunks = 0;
    WebpChunks(D, N, [&](const uint8_t* Chunk, size_t, size_t) {
        if (isExif(Chunk)) ++Chunks;
        return true;
    });
    // Returning here also covers files shorter than the 12-byte header copied next, since no chunk
    // is found in them.
    if (Chunks < 2) return {};
    std::vector<uint8_t> kept(D, D + 12);
    int exif = 0;
    WebpChunks(D, N, [&](const uint8_t* Chunk, size_t At, size_t Size) {
        // The last chunk's padding byte may be absent, so the copy stops at the end of the file.
        if (!isExif(Chunk) || ++exif == 1) kept.insert(kept.end(), Chunk, D + std::min(N, At + 8 + Size + (Size & 1)));
        return true;
    });
    // The RIFF size field leaves out the first 8 bytes, and is rewritten in little-endian order
    // because chunks were dropped.
    const auto riff = uint32_t(kept.size() - 8);
    for (size_t b = 0; b < 4; ++b) kept[4 + b] = uint8_t(riff >> (8 * b));
    return kept;
}

}  // namespace imagefile::detail
