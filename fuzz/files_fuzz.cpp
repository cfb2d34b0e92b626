// Fuzz target: an image file through the file path. The first byte picks
// the name's extension; the rest is written to a temporary file and loaded
// with LoadBitmapFromFile. A picture that loads is written in every format
// the tool writes and loaded back: the lossless ones give back its pixels,
// the others its size, and a refused write leaves no file behind.
//
// Inputs may be up to a megabyte, so that whole decoder bombs fit; pictures
// of up to 2^22 pixels are decoded, and those of up to 2^18 pixels written
// (encoding costs far more than decoding).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"

namespace {

const char* const kExtensions[] = {".png", ".jpg", ".bmp", ".tif", ".webp", ".gif", ""};

const struct {
    const char* Extension;
    bool Lossless;
} kWriters[] = {{"bmp", true}, {"png", true}, {"tif", true}, {"jpg", false}, {"webp", false}};

constexpr int64_t kMaxPixels = 1 << 22;
constexpr int64_t kMaxWrittenPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterWorkDir("files");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const std::string in = std::string("in") + kExtensions[Data[0] % std::size(kExtensions)];
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(Data + 1), static_cast<std::streamsize>(Size - 1));
    platform::TBitmap picture;
    const bool loaded = fuzz::Guarded([&] { imagefile::LoadBitmapFromFile(in, picture, kMaxPixels); });
    std::filesystem::remove(in);
    if (!loaded) {
        fuzz::Check(picture.Empty(), "a failed load changed the bitmap");
        return 0;
    }
    fuzz::Check(!picture.Empty(), "a successful load gave an empty picture");
    fuzz::Check(int64_t{picture.Width()} * picture.Height() <= kMaxPixels, "a picture over the limit was loaded");

    if (int64_t{picture.Width()} * picture.Height() > kMaxWrittenPixels) return 0;
    const std::vector<uint8_t> pixels = fuzz::PixelRows(picture);
    for (const auto& writer : kWriters) {
        const std::string out = std::string("out.") + writer.Extension;
        if (!fuzz::Guarded([&] { imagefile::SaveBitmapToFile(out, picture); })) {
            fuzz::Check(std::filesystem::is_empty(std::filesystem::current_path()), "a refused write left a file");
            continue;
        }
        platform::TBitmap back;
        fuzz::Check(fuzz::Guarded([&] { imagefile::LoadBitmapFromFile(out, back, kMaxPixels); }),
                    "a written picture does not load back");
        std::filesystem::remove(out);
        fuzz::Check(back.Width() == picture.Width() && back.Height() == picture.Height(),
                    "a written picture loads back at another size");
        if (writer.Lossless) fuzz::Check(fuzz::PixelRows(back) == pixels, "a lossless format changed the pixels");
    }
    return 0;
}
