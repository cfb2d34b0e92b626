// The one load wrapper: a file's bytes (mapped, read or given) go through
// the handler that recognises them: the declared size, the structure checks,
// the metadata blocks, the decoder, then the bitmap with one notification.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "exif_caps.h"
#include "handlers.h"
#include "io.h"
#include "metadata.h"

namespace imagefile {

namespace {

using detail::TMessageCapture;

// What runs before the decoder: refusals from the header and the structure.
const THandler& Check(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TRelease Release) {
    const THandler* h = SniffHandler(D, N);
    if (h == nullptr) throw EImageFile(Name, "not a picture in a known format");
    const TDeclared declared = h->Declared(D, N);
    if (declared.Known && detail::TooLarge(declared.Width, declared.Height, MaxPixels))
        detail::RefuseSize(Name, declared.Width, declared.Height, MaxPixels);
    if (declared.NeededBytes > int64_t(N)) throw EImageFile(Name, "the file is truncated");
    const std::string refusal = h->Refusal(D, N, Release);
    if (!refusal.empty()) throw EImageFile(Name, refusal);
    return *h;
}

// The EXIF, XMP and IPTC blocks of a format the metadata library reads
// from the whole file, their caps checked before it copies anything.
void ReadFileMetadata(const THandler& H, const uint8_t* D, size_t N, TImageInfo& Info,
                      std::vector<std::string>& Notes) {
    int exifChunks = 0;
    const std::vector<uint8_t> firstExif =
        H.Name() == "webp" ? detail::WebpFirstExifOnly(D, N, exifChunks) : std::vector<uint8_t>();
    if (!firstExif.empty()) {
        Notes.push_back(std::to_string(exifChunks) + " EXIF chunks; only the first is carried.");
        D = firstExif.data();
        N = firstExif.size();
    }
    const std::string over = detail::FileExifOverCaps(H.Name(), D, N);
    const std::string problem = over.empty() ? detail::ReadMetadata(D, N, Info) : "";
    if (!over.empty()) Notes.push_back("its EXIF, XMP and IPTC data are dropped: the EXIF data has " + over + ".");
    if (!problem.empty()) Notes.push_back("its EXIF, XMP or IPTC data could not be read (" + problem + ").");
}

void Finish(TImageInfo& Info, const TDecoded& Out, std::vector<std::string>& Notes) {
    Info.Width = Out.Width;
    Info.Height = Out.Height;
    if (Info.BitsPerChannel > 8) Notes.push_back(std::to_string(Info.BitsPerChannel) + " bits a channel reduced to 8.");
    if (Info.Frames > 1)
        Notes.push_back(std::to_string(Info.Frames) + (Info.Format == "tiff" ? " pages" : " frames") +
                        "; only the first is processed.");
}

// Loads the bytes; Done, when given, runs once they are no longer needed and
// before the bitmap's change notification makes its work buffer.
void LoadBytes(const uint8_t* D, size_t N, const std::string& Name, platform::TBitmap& Bitmap, TImageInfo& Info,
               std::vector<std::string>& Notes, int64_t MaxPixels, TRelease Release,
               const std::function<void()>& Done = {}) {
    TMessageCapture capture;
    const THandler& h = Check(D, N, Name, MaxPixels, Release);
    TImageInfo info;
    std::vector<std::string> notes;
    if (h.MetadataAfterEncoding()) ReadFileMetadata(h, D, N, info, notes);
    TDecoded out;
    h.Load(D, N, Name, MaxPixels, out, info, notes);
    if (Done) Done();
    Finish(info, out, notes);
    const auto format = info.Palette ? platform::pf8bit : (out.AlphaFormat ? platform::pf32bit : platform::pf24bit);
    // The decoder's rows are the bitmap's own layout: taken as they are.
    Bitmap.SetImage(std::move(out.Pixels), out.Width, out.Height, format, std::move(out.Palette));
    Info = std::move(info);
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

// The regular file open on Fd (at its start, Size bytes long), mapped so
// that no copy of it is made.
void LoadRegular(int Fd, int64_t Size, const std::string& Name, platform::TBitmap& Bitmap, TImageInfo& Info,
                 std::vector<std::string>& Notes, int64_t MaxPixels) {
    detail::TMapping view(Fd, size_t(Size));
    if (view.Data() != nullptr) {
        // The file's pages are given back once decoded, before the work
        // buffer is made beside the picture.
        LoadBytes(view.Data(), view.Size(), Name, Bitmap, Info, Notes, MaxPixels, detail::TMapping::Release,
                  [&] { detail::TMapping::Release(view.Data(), view.Size()); });
        return;
    }
    std::vector<uint8_t> bytes = detail::ReadAll(Fd, Name);
    LoadBytes(bytes.data(), bytes.size(), Name, Bitmap, Info, Notes, MaxPixels, nullptr,
              [&] { std::vector<uint8_t>().swap(bytes); });
}

}  // namespace

void LoadBitmapFromFile(const std::string& Path, platform::TBitmap& Bitmap, TImageInfo& Info,
                        std::vector<std::string>& Notes, int64_t MaxPixels) {
    int64_t size = 0;
    const detail::TFd fd = detail::OpenForReading(Path, size);
    LoadRegular(fd.Get(), size, Path, Bitmap, Info, Notes, MaxPixels);
}

void LoadBitmapFromFile(const std::string& Path, platform::TBitmap& Bitmap, int64_t MaxPixels) {
    TImageInfo info;
    std::vector<std::string> notes;
    LoadBitmapFromFile(Path, Bitmap, info, notes, MaxPixels);
}

void LoadBitmapFromBytes(const void* Data, size_t Size, platform::TBitmap& Bitmap, TImageInfo& Info,
                         std::vector<std::string>& Notes, int64_t MaxPixels, const std::string& Name) {
    LoadBytes(static_cast<const uint8_t*>(Data), Size, Name, Bitmap, Info, Notes, MaxPixels, nullptr);
}

void LoadBitmapFromBytes(const void* Data, size_t Size, platform::TBitmap& Bitmap, int64_t MaxPixels,
                         const std::string& Name) {
    TImageInfo info;
    std::vector<std::string> notes;
    LoadBitmapFromBytes(Data, Size, Bitmap, info, notes, MaxPixels, Name);
}

bool ReadDeclaredSize(const std::string& Path, int64_t& Width, int64_t& Height) {
    try {
        int64_t size = 0;
        const detail::TFd fd = detail::OpenForReading(Path, size);
        const detail::TMapping view(fd.Get(), size_t(size));
        const THandler* h = view.Data() != nullptr ? SniffHandler(view.Data(), view.Size()) : nullptr;
        const TDeclared declared = h != nullptr ? h->Declared(view.Data(), view.Size()) : TDeclared{};
        Width = declared.Width;
        Height = declared.Height;
        return declared.Known;
    } catch (const EImageFile&) {
        return false;
    }
}

void LoadBitmapFromDescriptor(int Fd, platform::TBitmap& Bitmap, TImageInfo& Info, std::vector<std::string>& Notes,
                              int64_t MaxPixels, const std::string& Name) {
    // A regular file (standard input redirected from one) is read like one:
    // mapped, never held whole in memory.
    struct stat st {};
    if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(Fd, 0, SEEK_CUR) == 0) {
        LoadRegular(Fd, st.st_size, Name, Bitmap, Info, Notes, MaxPixels);
        return;
    }
    std::vector<uint8_t> bytes = detail::ReadAll(Fd, Name);
    if (bytes.empty()) throw EImageFile(Name, "the input is empty");
    LoadBytes(bytes.data(), bytes.size(), Name, Bitmap, Info, Notes, MaxPixels, nullptr,
              [&] { std::vector<uint8_t>().swap(bytes); });
}

}  // namespace imagefile
