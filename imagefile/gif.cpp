// GIF through giflib: the first frame on the logical screen as a palette
// picture (its transparent entry as alpha), the frames counted; written as
// one frame whose palette holds exactly the picture's colours, at most 256.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_map>

#include "handlers.h"

namespace imagefile::detail {

namespace {

struct TSource {
    const uint8_t* Data;
    size_t Size, At;
    bool Ended = false;  // a read asked for more than was left
};

int Read(GifFileType* G, GifByteType* Buf, int N) {
    auto* s = static_cast<TSource*>(G->UserData);
    const size_t n = std::min(size_t(N), s->Size - s->At);
    std::memcpy(Buf, s->Data + s->At, n);
    s->At += n;
    s->Ended = s->Ended || n < size_t(N);
    return int(n);
}

bool Ended(const GifFileType* G) { return static_cast<const TSource*>(G->UserData)->Ended; }

using TGif = std::unique_ptr<GifFileType, void (*)(GifFileType*)>;

void CloseDecoder(GifFileType* G) { DGifCloseFile(G, nullptr); }

std::string ErrorText(int Error) {
    const char* text = GifErrorString(Error);
    return text != nullptr ? text : "GIF error";
}

// giflib names a read past the end in several ways, or leaves no error at
// all: whatever it says, a failure once the reader ran out is a truncation.
[[noreturn]] void Fail(const std::string& Name, int Error, bool Ended) {
    if (Ended || Error == D_GIF_ERR_READ_FAILED) throw EImageFile(Name, "the file is truncated");
    throw EImageFile(Name, "the picture cannot be decoded (" + ErrorText(Error) + ")");
}

[[noreturn]] void Fail(const std::string& Name, const GifFileType* G) { Fail(Name, G->Error, Ended(G)); }

// The rows of the frame in file order: interlaced frames store every eighth
// row first, then the fourth, the second and the rest.
std::vector<int> RowOrder(int Height, bool Interlaced) {
    std::vector<int> rows;
    if (!Interlaced) {
        for (int y = 0; y < Height; ++y) rows.push_back(y);
        return rows;
    }
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < Height; y += step[pass]) rows.push_back(y);
    return rows;
}

struct TFrame {
    int Transparent = -1;
    bool Decoded = false, Short = false;
    int Count = 0;
};

void DecodeFrame(GifFileType* G, const std::string& Name, TFrame& F, TDecoded& Out, TImageInfo& Info) {
    const GifImageDesc& d = G->Image;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : G->SColorMap;
    std::vector<uint32_t> colours;
    for (int i = 0; map != nullptr && i < map->ColorCount; ++i)
        colours.push_back(Rgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    // A transparent pixel keeps its entry's colour under an alpha of 0.
    const auto colour = [&](int I) -> uint32_t {
        const uint32_t c = I < int(colours.size()) ? colours[size_t(I)] : Rgb(0, 0, 0);
        return I == F.Transparent ? c & 0xFFFFFFu : c;
    };
    // Colour into the rows, alpha into Info.Alpha.
    const auto put = [&](int32_t X, int32_t Y, uint32_t C) {
        PutRgb(Out.Row(Y) + 3 * X, C);
        PutAlpha(Info, Out, size_t(Y) * size_t(Out.Width) + size_t(X), uint8_t(C >> 24));
    };
    const int background = F.Transparent >= 0 ? F.Transparent : G->SBackGroundColor;
    const uint32_t fill = colour(background);
    for (int32_t y = 0; y < Out.Height; ++y)
        for (int32_t x = 0; x < Out.Width; ++x) put(x, y, fill);
    std::vector<GifPixelType> line(size_t(std::max(d.Width, 0)));
    for (const int y : RowOrder(d.Height, d.Interlace)) {
        if (DGifGetLine(G, line.data(), d.Width) == GIF_ERROR) {
            // Data that ends before the frame is full: as other readers
            // do, the rows decoded are kept and the rest is background.
            if (Ended(G) || G->Error != D_GIF_ERR_EOF_TOO_SOON) Fail(Name, G);
            F.Short = true;
            GifByteType* block = nullptr;
            while (DGifGetCodeNext(G, &block) != GIF_ERROR && block != nullptr) {
            }
            break;
        }
        const int row = d.Top + y;
        if (row < 0 || row >= Out.Height) continue;
        for (int x = 0; x < d.Width; ++x)
            if (d.Left + x >= 0 && d.Left + x < Out.Width) put(d.Left + x, row, colour(line[size_t(x)]));
    }
    for (const uint32_t c : colours) Out.Palette.push_back(platform::ColorFromArgb(c));
    Info.Palette = true;
    Info.Grey = std::all_of(colours.begin(), colours.end(), [](uint32_t C) {
        return ((C >> 16) & 0xFF) == (C & 0xFF) && ((C >> 8) & 0xFF) == (C & 0xFF);
    });
    F.Decoded = true;
}

// The first frame's transparent entry, from the graphic control extension
// before it.
void ReadExtension(GifFileType* G, const std::string& Name, TFrame& F) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(G, &code, &block) == GIF_ERROR) Fail(Name, G);
    if (!F.Decoded && code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0)
        F.Transparent = block[4];
    while (block != nullptr)
        if (DGifGetExtensionNext(G, &block) == GIF_ERROR) Fail(Name, G);
}

// Skips a frame after the first; false when its data is damaged.
bool SkipFrame(GifFileType* G) {
    int size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(G, &size, &block) == GIF_ERROR) return false;
    while (block != nullptr)
        if (DGifGetCodeNext(G, &block) == GIF_ERROR) return false;
    return true;
}

// The records up to the trailer: the first frame decoded, the others
// counted and skipped. Raises EImageFile at the first damage.
void ReadRecords(GifFileType* G, const std::string& Name, TFrame& F, TDecoded& Out, TImageInfo& Info) {
    for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
        if (DGifGetRecordType(G, &type) == GIF_ERROR) Fail(Name, G);
        if (type == EXTENSION_RECORD_TYPE) ReadExtension(G, Name, F);
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(G) == GIF_ERROR) Fail(Name, G);
        ++F.Count;
        if (!F.Decoded)
            DecodeFrame(G, Name, F, Out, Info);
        else if (!SkipFrame(G))
            Fail(Name, G);
    }
}

class TGifFormat : public THandler {
public:
    std::string Name() const override { return "gif"; }
    std::string Label() const override { return "GIF"; }
    bool Sniff(const uint8_t* D, size_t N) const override {
        return N >= 6 && (std::memcmp(D, "GIF87a", 6) == 0 || std::memcmp(D, "GIF89a", 6) == 0);
    }
    // The screen descriptor and the global colour table it announces come
    // first: a file that ends inside them is truncated.
    TDeclared Declared(const uint8_t* D, size_t N) const override {
        TDeclared d;
        d.NeededBytes = N > 10 && (D[10] & 0x80) != 0 ? 13 + 3 * (int64_t(2) << (D[10] & 7)) : 13;
        if (N >= 10) {
            d.Known = true;
            d.Width = LE16(D + 6);
            d.Height = LE16(D + 8);
        }
        return d;
    }
    TFormatHolds Holds() const override {
        TFormatHolds h;
        h.Alpha = h.Palette = true;
        h.Colour = false;
        return h;
    }
    void Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out, TImageInfo& Info,
              std::vector<std::string>& Notes) const override;
    void Save(const TEncodeRequest& Request, TWriter& Out) const override;
};

void TGifFormat::Load(const uint8_t* D, size_t N, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                      TImageInfo& Info, std::vector<std::string>& Notes) const {
    TSource source{D, N, 0, false};
    int error = 0;
    TGif gif(DGifOpen(&source, Read, &error), CloseDecoder);
    if (!gif) Fail(Name, error, source.Ended);
    MakePicture(Out, gif->SWidth, gif->SHeight, MaxPixels, Name);
    Info.Format = "gif";
    TFrame frame;
    try {
        ReadRecords(gif.get(), Name, frame, Out, Info);
    } catch (const EImageFile&) {
        if (!frame.Decoded) throw;
        // The first frame is whole: what follows it is counted up to the
        // damage, and said.
        Notes.push_back(Ended(gif.get())
                            ? std::string("the file ends early, after its first frame.")
                            : "its data after the first frame is damaged (" + ErrorText(gif->Error) + ").");
    }
    if (!frame.Decoded) throw EImageFile(Name, "the picture cannot be decoded (a GIF without a frame)");
    Info.Frames = frame.Count;
    if (frame.Short) Notes.push_back("its first frame ends early; the rest of it is left as background.");
    DropOpaqueAlpha(Info);
    Out.AlphaFormat = !Info.Alpha.empty();
}

// The writer behind giflib's callback; a write error is kept and raised once
// giflib has returned.
struct TSink {
    TWriter* Out;
    std::exception_ptr Error;
};

int Write(GifFileType* G, const GifByteType* Data, int N) {
    auto* sink = static_cast<TSink*>(G->UserData);
    try {
        sink->Out->Write(Data, size_t(N));
    } catch (...) {
        sink->Error = std::current_exception();
        return 0;
    }
    return N;
}

// Exactly the picture's colours as a palette, the transparent pixels (alpha
// below 128) as one more entry; false past 256 entries.
bool BuildPalette(const TEncodeRequest& R, TIndexed& P, int& Transparent) {
    const platform::TBitmap& s = *R.Bitmap;
    const size_t width = size_t(s.Width()), count = width * size_t(s.Height());
    std::unordered_map<uint32_t, uint8_t> index;
    P.Index.resize(count);
    Transparent = -1;
    for (size_t i = 0; i < count; ++i) {
        const bool clear = R.Alpha != nullptr && (*R.Alpha)[i] < 128;
        const uint32_t key = clear ? 0 : s.Argb(int32_t(i % width), int32_t(i / width)) | 0xFF000000u;
        auto found = index.find(key);
        if (found == index.end()) {
            if (index.size() == 256) return false;
            found = index.emplace(key, uint8_t(index.size())).first;
            P.Colours.push_back(clear ? Rgb(0, 0, 0) : key);
            if (clear) Transparent = found->second;
        }
        P.Index[i] = found->second;
    }
    return true;
}

void CloseEncoder(GifFileType* G) { EGifCloseFile(G, nullptr); }

void TGifFormat::Save(const TEncodeRequest& R, TWriter& Out) const {
    TIndexed p;
    int transparent = -1;
    if (!BuildPalette(R, p, transparent))
        throw EImageFile(R.Name, "GIF holds at most 256 colours, and the picture has more");
    int bits = 1;
    while ((1u << bits) < p.Colours.size()) ++bits;
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(1 << bits, nullptr),
                                                                   GifFreeMapObject);
    for (size_t i = 0; i < p.Colours.size(); ++i)
        map->Colors[i] = {GifByteType(p.Colours[i] >> 16), GifByteType(p.Colours[i] >> 8), GifByteType(p.Colours[i])};
    int error = 0;
    TSink sink{&Out, nullptr};
    TGif gif(EGifOpen(&sink, Write, &error), CloseEncoder);
    const int32_t width = R.Bitmap->Width(), height = R.Bitmap->Height();
    const auto check = [&](int Result) {
        if (sink.Error) std::rethrow_exception(sink.Error);
        if (Result == GIF_ERROR) throw EImageFile(R.Name, "cannot encode the picture (GIF error)");
    };
    if (!gif) throw EImageFile(R.Name, "cannot encode the picture (GIF error)");
    EGifSetGifVersion(gif.get(), transparent >= 0);
    check(EGifPutScreenDesc(gif.get(), width, height, bits, 0, map.get()));
    if (transparent >= 0) {
        const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, control));
    }
    check(EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr));
    for (int32_t y = 0; y < height; ++y)
        check(EGifPutLine(gif.get(), p.Index.data() + size_t(y) * size_t(width), width));
    check(EGifCloseFile(gif.release(), &error));
}

}  // namespace

std::shared_ptr<const THandler> GifHandler() { return std::make_shared<TGifFormat>(); }

}  // namespace imagefile::detail
