// The library's error type and the conversions every handler shares.
#include <algorithm>
#include <unordered_map>

#include "handlers.h"

namespace imagefile {

// The message gets a closing full stop only when Reason lacks one, while FReason keeps Reason just
// as it was passed.
EImageFile::EImageFile(const std::string& File, const std::string& Reason, int Errno)
    : Exception(File + ": " + Reason + (!Reason.empty() && Reason.back() == '.' ? "" : ".")),
      FFile(File),
      FReason(Reason),
      FErrno(Errno) {}

}  // namespace imagefile

namespace imagefile::detail {

void MakePicture(TDecoded& Out, int64_t W, int64_t H, int64_t MaxPixels, const std::string& Name) {
    // Both refusals come before Allocate, so a refused size leaves Out untouched. RefuseSize
    // doesn't return, so the narrowing to int32_t below is reached only by sides that TooLarge has
    // bounded.
    if (W <= 0 || H <= 0) throw EImageFile(Name, "the file is damaged (a picture of no pixels)");
    if (TooLarge(W, H, MaxPixels)) RefuseSize(Name, W, H, MaxPixels);
    Out.Allocate(int32_t(W), int32_t(H));
}

// While the plane is empty, each pixel so far counts as opaque, so filling it with 0xFF is right
// for those already written. Once it exists, 0xFF must be stored too, since it may replace a lower
// alpha written earlier at Index.
void PutAlpha(TImageInfo& Info, const TDecoded& Out, size_t Index, uint8_t A) {
    if (Info.Alpha.empty()) {
        if (A == 0xFF) return;
        Info.Alpha.assign(size_t(Out.Width) * size_t(Out.Height), 0xFF);
    }
    Info.Alpha[Index] = A;
}

void PutAlphaRow(TImageInfo& Info, const TDecoded& Out, int32_t Y, const uint8_t* A, size_t Step) {
    const size_t w = size_t(Out.Width);
    if (Info.Alpha.empty()) {
        bool opaque = true;
        for (size_t x = 0; x < w; ++x) opaque = opaque && A[x * Step] == 0xFF;
        if (opaque) return;
        Info.Alpha.assign(w * size_t(Out.Height), 0xFF);
    }
    uint8_t* out = Info.Alpha.data() + size_t(Y) * w;
    for (size_t x = 0; x < w; ++x) out[x] = A[x * Step];
}

void DropOpaqueAlpha(TImageInfo& Info) {
    // Swapping with a temporary frees the plane's memory as well as emptying it. An empty plane
    // passes the test and stays empty.
    if (std::all_of(Info.Alpha.begin(), Info.Alpha.end(), [](uint8_t A) { return A == 0xFF; }))
        std::vector<uint8_t>().swap(Info.Alpha);
}

bool TooLarge(int64_t W, int64_t H, int64_t MaxPixels) {
    int64_t bytes = 0;
    // Dib24Size first: it bounds both sides, so that W * H cannot overflow.
    return !platform::Dib24Size(W, H, bytes) || W * H > MaxPixels;
}

void RefuseSize(const std::string& Name, int64_t W, int64_t H, int64_t MaxPixels) {
    throw EImageFile(Name, "the picture is " + std::to_string(W) + " x " + std::to_string(H) +
                               " pixels, more than the limit of " + std::to_string(MaxPixels));
}

// Out is filled as the pixels are checked, so after false it holds partial results and must not be
// used.
bool ToIndexed(const platform::TBitmap& Bitmap, const std::vector<uint8_t>* Alpha, TIndexed& Out) {
    const std::vector<platform::TColor>& palette = Bitmap.Palette();
    if (palette.empty() || palette.size() > 256) return false;
    std::unordered_map<uint32_t, uint8_t> index;
    Out.Colours.clear();
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint32_t c = platform::ArgbFromColor(palette[i]);
        Out.Colours.push_back(c);
        index.emplace(c, uint8_t(i));  // the first of equal entries
    }
    const size_t width = size_t(Bitmap.Width()), count = width * size_t(Bitmap.Height());
    Out.Index.resize(count);
    // -1 marks an entry that no pixel has used yet. Without Alpha the vector is empty, which
    // leaves EntryAlpha empty too.
    std::vector<int> alpha(Alpha != nullptr ? palette.size() : 0, -1);
    for (size_t i = 0; i < count; ++i) {
        const auto found = index.find(Bitmap.Argb(int32_t(i % width), int32_t(i / width)) | 0xFF000000u);
        if (found == index.end()) return false;
        Out.Index[i] = found->second;
        if (Alpha == nullptr) continue;
        int& a = alpha[found->second];
        // The first pixel of an entry sets its alpha and later ones must match: alphas 255 and
        // then 128 on one entry give false.
        if (a >= 0 && a != (*Alpha)[i]) return false;
        a = (*Alpha)[i];
    }
    Out.EntryAlpha.clear();
    for (const int a : alpha) Out.EntryAlpha.push_back(uint8_t(a < 0 ? 255 : a));
    return true;
}

}  // namespace imagefile::detail
