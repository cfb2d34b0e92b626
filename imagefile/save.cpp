// The save side: the format and its options checked before any work, the
// side data weighed against what the format holds (a note for each thing
// dropped), the encoder, the metadata blocks, one buffered writer.
#include <algorithm>

#include "handlers.h"
#include "io.h"
#include "metadata.h"

namespace imagefile {

namespace {

// The last component's extension, or "" when it has none: "a.b/c" gives "", as its dot stands
// before the slash, and "x.tar.gz" gives "gz".
std::string Extension(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    const size_t dot = Path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Path.substr(dot + 1);
}

std::string JoinList(const std::vector<std::string>& Items) {
    std::string s;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (i > 0) s += i + 1 == Items.size() ? " and " : ", ";
        s += Items[i];
    }
    return s;
}

// True when every pixel of B passes Test (given Blue, Green, Red), read
// from its rows.
template <class F>
bool AllPixels(const platform::TBitmap& B, F&& Test) {
    for (int32_t y = 0; y < B.Height(); ++y) {
        const uint8_t* p = B.Row(y);
        for (int32_t x = 0; x < B.Width(); ++x, p += 3)
            if (!Test(p[0], p[1], p[2])) return false;
    }
    return true;
}

bool AllGrey(const platform::TBitmap& B) {
    return AllPixels(B, [](uint8_t Blue, uint8_t Green, uint8_t Red) { return Green == Blue && Red == Blue; });
}

// Makes the refusals that need no encoding; SaveBitmapToFile calls it before it makes its
// TAtomicFile, so a bad format or option throws ahead of that.
const THandler& Resolve(const std::string& Name, const std::string& Format, const platform::TBitmap& Bitmap,
                        const TSaveOptions& Options) {
    if (Bitmap.Empty()) throw EImageFile(Name, "the picture is empty");
    if (Format.empty()) throw EImageFile(Name, "no format given (the name has no extension)");
    const THandler* h = FindHandler(Format);
    if (h == nullptr || !h->CanWrite()) throw EImageFile(Name, "unknown picture format '." + Format + "'");
    CheckSaveOptions(Name, Format, Options);
    return *h;
}

// What of Info's side data goes into the file; a note for what cannot.
TFormatHolds Weigh(const THandler& H, const TImageInfo& Info, bool AlphaFits, std::vector<std::string>& Notes) {
    const TFormatHolds h = H.Holds();
    std::vector<std::string> dropped;
    if (AlphaFits && !h.Alpha) dropped.push_back("an alpha channel");
    if (Info.DotsPerMeterX > 0 && !h.Resolution) dropped.push_back("the resolution");
    if (!Info.Text.empty() && !h.Text) dropped.push_back("text");
    if (!Info.Icc.empty() && !h.Icc) dropped.push_back("an ICC profile");
    const std::string orientation =
        Info.Orientation > 1 ? " (with orientation " + std::to_string(Info.Orientation) + ")" : "";
    if (!Info.Exif.empty() && !h.Exif) dropped.push_back("EXIF data" + orientation);
    // The TIFF handler writes this tag back itself, so the note is for the other formats.
    if (Info.Exif.empty() && Info.OrientationFromTiff && Info.Orientation > 1 && H.Name() != "tiff")
        dropped.push_back("the TIFF orientation " + std::to_string(Info.Orientation));
    if (!Info.Xmp.empty() && !h.Xmp) dropped.push_back("XMP data");
    if (!Info.Iptc.empty() && !h.Iptc) dropped.push_back("IPTC data");
    // One note for the whole list, such as "PPM cannot hold an alpha channel and the resolution;
    // dropped."
    if (!dropped.empty()) Notes.push_back(H.Label() + " cannot hold " + JoinList(dropped) + "; dropped.");
    return h;
}

// Formats of grey levels or of black and white alone: a note when the
// picture holds more.
void NoteLostColour(const THandler& H, const platform::TBitmap& S, TEncodeRequest& R, std::vector<std::string>& Notes) {
    const bool grey = AllGrey(S);
    // Replaces the value Request set; the PGM writer copies a single channel when it is true.
    R.Grey = grey;
    if (R.Carry.Grey) {
        if (!grey) Notes.push_back(H.Label() + " holds grey levels only: the colours are written as their grey.");
        return;
    }
    // Black has no bit set in any channel, white has all set in each: a grey of 0x80 gives 0x80
    // both times and fails.
    const bool bilevel = AllPixels(S, [](uint8_t Blue, uint8_t Green, uint8_t Red) {
        return (Blue | Green | Red) == 0 || (Blue & Green & Red) == 0xFF;
    });
    if (!bilevel) Notes.push_back(H.Label() + " holds black and white only: pixels darker than half grey are written black, the others white.");
}

TEncodeRequest Request(const THandler& H, const std::string& Name, const platform::TBitmap& Bitmap,
                       const TImageInfo& Info, const TSaveOptions& Options, std::vector<std::string>& Notes) {
    const size_t pixels = size_t(Bitmap.Width()) * size_t(Bitmap.Height());
    TEncodeRequest r;
    // Bitmap, Info and the alpha plane are pointed to, not copied, so they must outlive the
    // request.
    r.Bitmap = &Bitmap;
    r.Info = &Info;
    r.Name = Name;
    // Alpha has one value a pixel; a plane whose count no longer matches the picture is dropped,
    // as its values could not be placed.
    const bool alphaFits = !Info.Alpha.empty() && Info.Alpha.size() == pixels;
    if (!Info.Alpha.empty() && !alphaFits) Notes.push_back("the alpha channel was dropped: the picture changed size.");
    // alphaFits is passed so that a plane already reported above is not noted a second time.
    r.Carry = Weigh(H, Info, alphaFits, Notes);
    r.Alpha = alphaFits && r.Carry.Alpha ? &Info.Alpha : nullptr;
    // Tried only where the format also has full colour to fall back on.
    if (Info.Palette && r.Carry.Palette && r.Carry.Colour) {
        detail::TIndexed indexed;
        // A trial run: indexed is thrown away, and a handler that wants the indices builds them
        // again, as the TIFF one does. The pixel format is tested first, which spares other
        // pictures the conversion.
        r.Palette = Bitmap.PixelFormat() == platform::pf8bit && detail::ToIndexed(Bitmap, r.Alpha, indexed);
        if (!r.Palette)
            Notes.push_back("the palette is not kept: some pixels are no longer among its colours, so " + H.Label() +
                            " gets full colour.");
    }
    // Info.Grey is what the loader set, so the pixels are tested too; that scan comes last and
    // runs only when the cheaper tests pass.
    r.Grey = !r.Palette && Info.Grey && r.Carry.Grey && AllGrey(Bitmap);
    if (!r.Carry.Colour && !r.Carry.Palette) NoteLostColour(H, Bitmap, r, Notes);
    // -1 stands for not given and takes the handler's default.
    r.Quality = Options.Quality >= 0 ? Options.Quality : H.Quality().Default;
    r.Compression = Options.Compression >= 0 ? Options.Compression : H.Compression().Default;
    return r;
}

// Encodes onto Out; the metadata library's blocks are added to the whole
// file in memory first when the format wants them after encoding.
void Encode(const THandler& H, const TEncodeRequest& R, TWriter& Out, std::vector<std::string>& Notes) {
    const TImageInfo& info = *R.Info;
    detail::TMetadataKinds kinds;
    // Each block needs both a format that holds it and data to write.
    kinds.Exif = R.Carry.Exif && !info.Exif.empty();
    kinds.Xmp = R.Carry.Xmp && !info.Xmp.empty();
    kinds.Iptc = R.Carry.Iptc && !info.Iptc.empty();
    // With nothing to add afterwards, the encoder's output goes straight to Out.
    if (!H.MetadataAfterEncoding() || !kinds.Any()) {
        H.Save(R, Out);
        return;
    }
    detail::TMemoryWriter memory;
    H.Save(R, memory);
    const std::string problem = detail::AddMetadata(memory.Bytes, info, kinds);
    // A failure here costs the metadata, not the picture: it becomes a note and the bytes are
    // still written.
    if (!problem.empty()) Notes.push_back("the EXIF, XMP or IPTC data could not be written (" + problem + ").");
    Out.Write(memory.Bytes.data(), memory.Bytes.size());
}

// The shared path of the saves to a file, a descriptor and bytes: build the request, encode,
// flush. Bytes, when given, receives the writer's buffer; SaveBitmapToBytes passes it with Fd -1.
void SaveTo(int Fd, const std::string& Name, const THandler& H, const platform::TBitmap& Bitmap,
            const TImageInfo& Info, std::vector<std::string>& Notes, const TSaveOptions& Options,
            std::vector<uint8_t>* Bytes = nullptr) {
    detail::TMessageCapture capture;
    // Kept apart until the end: if the encoding or the flush throws, the caller's Notes stay as
    // they were.
    std::vector<std::string> notes;
    const TEncodeRequest r = Request(H, Name, Bitmap, Info, Options, notes);
    detail::TBufferedWriter writer(Fd, Name);
    Encode(H, r, writer, notes);
    // Must come before the buffer is moved out and before SaveBitmapToFile commits its file.
    writer.Flush();
    if (Bytes != nullptr) *Bytes = std::move(writer.Bytes());
    Notes.insert(Notes.end(), notes.begin(), notes.end());
}

}  // namespace

void CheckSaveOptions(const std::string& Name, const std::string& Format, const TSaveOptions& Options) {
    const THandler* h = FindHandler(Format);
    if (h == nullptr) throw EImageFile(Name, "unknown picture format '." + Format + "'");
    const auto check = [&](int Value, const TOptionRange& Range, const std::string& What) {
        // -1 means not given and passes even where the option does not apply.
        if (Value == -1) return;
        if (!Range.Applies) throw EImageFile(Name, "a " + What + " does not apply to " + h->Label());
        // Both ends are allowed: TIFF takes compression 0..1, so 2 throws.
        if (Value < Range.Min || Value > Range.Max)
            throw EImageFile(Name, "the " + What + " " + std::to_string(Value) + " is not within " +
                                       std::to_string(Range.Min) + ".." + std::to_string(Range.Max) + " for " +
                                       h->Label());
    };
    check(Options.Quality, h->Quality(), "quality");
    check(Options.Compression, h->Compression(), "compression");
}

void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                      std::vector<std::string>& Notes, const TSaveOptions& Options) {
    detail::RefuseNonRegular(Path);
    const THandler& h = Resolve(Path, Options.Format.empty() ? Extension(Path) : Options.Format, Bitmap, Options);
    detail::TAtomicFile file(Path);
    SaveTo(file.Fd(), Path, h, Bitmap, Info, Notes, Options);
    // Reached only when SaveTo returned, so a failed encoding is never committed.
    file.Commit();
}

void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap) {
    std::vector<std::string> notes;
    SaveBitmapToFile(Path, Bitmap, TImageInfo(), notes);
}

void SaveBitmapToDescriptor(int Fd, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                            std::vector<std::string>& Notes, const TSaveOptions& Options, const std::string& Name) {
    // There is no path to take an extension from: an empty Options.Format throws in Resolve.
    SaveTo(Fd, Name, Resolve(Name, Options.Format, Bitmap, Options), Bitmap, Info, Notes, Options);
}

std::vector<uint8_t> SaveBitmapToBytes(const platform::TBitmap& Bitmap, const TImageInfo& Info,
                                       std::vector<std::string>& Notes, const TSaveOptions& Options,
                                       const std::string& Name) {
    std::vector<uint8_t> bytes;
    SaveTo(-1, Name, Resolve(Name, Options.Format, Bitmap, Options), Bitmap, Info, Notes, Options, &bytes);
    return bytes;
}

// Goes straight to the BMP writer with no handler, side data or notes, so it makes the test for an
// empty picture that Resolve would.
std::vector<uint8_t> EncodeBitmapAsBmp(const platform::TBitmap& Bitmap) {
    if (Bitmap.Empty()) throw EImageFile("picture", "cannot encode the picture: it is empty");
    detail::TMemoryWriter out;
    detail::WriteBmp24(Bitmap, 0, 0, out);
    return std::move(out.Bytes);
}

}  // namespace imagefile
