// One image format: how its files are recognised, what their headers
// declare, which structures are refused before decoding, what the format
// holds, and its decoder and encoder. The library's own handlers cover BMP,
// PNG, JPEG, TIFF, WebP and GIF; RegisterHandler adds another (tried after
// them), such as a toolkit's plugins for rarer formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glarion/imagefile.h>

#pragma GCC visibility push(default)

namespace imagefile {

// What a format can hold beside its colour rows.
struct TFormatHolds {
    bool Colour = true;       // full colour (false: palette pictures only)
    // An alpha channel.
    bool Alpha = false;
    bool Grey = false;        // one grey channel
    bool Palette = false;     // a palette of up to 256 colours
    // The resolution, as TImageInfo's dots per metre.
    bool Resolution = false;
    // Text chunks or comments, as TImageInfo::Text.
    bool Text = false;
    // An ICC colour profile.
    bool Icc = false;
    // An EXIF block.
    bool Exif = false;
    // An XMP packet.
    bool Xmp = false;
    // An IPTC block.
    bool Iptc = false;
};

// An encoder option's range; Applies false when the format takes none.
struct TOptionRange {
    // Whether the format takes the option at all.
    bool Applies = false;
    // The values taken, both ends included, and the one -1 stands for.
    int Min = 0, Max = 0, Default = 0;
};

// What the first bytes declare: the picture's size and, when known, the
// bytes the file must have to hold its pixels.
struct TDeclared {
    // Whether the first bytes declare a size.
    bool Known = false;
    // The declared size in pixels.
    int64_t Width = 0, Height = 0;
    int64_t NeededBytes = 0;  // 0 when not known
};

// Told of each stretch of a file's bytes that a structure walk has passed,
// so that a mapped file gives its pages back.
using TRelease = void (*)(const uint8_t* Data, size_t Size);

// A decoded picture in platform::TBitmap's own layout, which the bitmap
// then takes without a conversion: Height rows of Width pixels of Blue,
// Green, Red bytes, the bottom row first in memory, each row padded with
// zero bytes to a multiple of 4. A decoder calls Allocate once it knows the
// size and writes each row through Row(Y) (Y counted from the top). The
// alpha, when some pixel is not opaque, goes to TImageInfo::Alpha (Width x
// Height bytes, the top row first); an opaque picture leaves it empty.
struct TDecoded {
    // The rows; empty until Allocate.
    platform::TPixelBlock Pixels;
    // The picture's size in pixels.
    int32_t Width = 0, Height = 0;
    // The palette of a palette picture; empty otherwise.
    std::vector<platform::TColor> Palette;
    // The bitmap gets the 32-bit format (the picture has alpha).
    bool AlphaFormat = false;

    // Makes Pixels the rows of Width x Height black pixels (the padding
    // zero). Raises platform::EOutOfMemory for a picture whose rows would
    // exceed 2^31 - 1 bytes, std::bad_alloc without memory.
    void Allocate(int32_t NewWidth, int32_t NewHeight) {
        int64_t bytes = 0;
        if (!platform::Dib24Size(NewWidth, NewHeight, bytes)) throw platform::EOutOfMemory();
        // Zeroed: black pixels and zero padding; fresh pages cost nothing
        // until the decoder writes them.
        Pixels = platform::TPixelBlock::Allocate(size_t(bytes), true);
        Width = NewWidth;
        Height = NewHeight;
    }
    // Bytes from one row to the next: Width * 3 rounded up to a multiple of 4.
    ptrdiff_t Stride() const { return platform::Dib24Stride(Width); }
    // Row Y counted from the top (0 .. Height - 1, unchecked): Width pixels
    // of Blue, Green, Red, to be written once Allocate has made the rows.
    uint8_t* Row(int32_t Y) const { return Pixels.Data() + ptrdiff_t(Height - 1 - Y) * Stride(); }
};

// What the encoder is asked to write, after the side data has been weighed
// against the format.
struct TEncodeRequest {
    // The picture to write.
    const platform::TBitmap* Bitmap = nullptr;
    // Its side data; Carry says which parts to write.
    const TImageInfo* Info = nullptr;
    const std::vector<uint8_t>* Alpha = nullptr;  // Width x Height, or null
    bool Grey = false;     // every pixel grey and IN was grey
    bool Palette = false;  // write the bitmap's palette (every pixel is in it)
    // The quality and compression to write with.
    int Quality = 0, Compression = 0;  // resolved: the defaults filled in
    TFormatHolds Carry;    // which of Info's side data to write
    std::string Name;      // the file, for messages
};

// Where an encoder writes: a descriptor through one buffer, or memory.
class TWriter {
public:
    virtual ~TWriter() = default;
    // Raises EImageFile with the system's text when the bytes cannot be written.
    virtual void Write(const void* Data, size_t Size) = 0;
};

// One image format as the library's loaders and savers use it: its names,
// how its files are recognised and checked, and its decoder and encoder.
class THandler {
public:
    virtual ~THandler() = default;
    virtual std::string Name() const = 0;              // "jpeg": lower case, the canonical name
    virtual std::string Label() const = 0;             // "JPEG": for notes
    virtual std::vector<std::string> Aliases() const { return {}; }  // "jpg", "jpe"
    // Whether the handler decodes (Load), and encodes (Save), the format.
    virtual bool CanRead() const { return true; }
    virtual bool CanWrite() const { return true; }
    // True when the Size bytes at Data, a file's start, are this format's.
    virtual bool Sniff(const uint8_t* Data, size_t Size) const = 0;
    // The size the file's first bytes declare; unknown by default.
    virtual TDeclared Declared(const uint8_t* /*Data*/, size_t /*Size*/) const { return {}; }
    // The reason to refuse the file before decoding, or "".
    virtual std::string Refusal(const uint8_t* /*Data*/, size_t /*Size*/, TRelease /*Release*/) const { return {}; }
    virtual TFormatHolds Holds() const = 0;
    virtual TOptionRange Quality() const { return {}; }
    virtual TOptionRange Compression() const { return {}; }
    // Decodes the whole file in Data into Out (its rows, see TDecoded) and
    // Info (format, depth, grey, palette, alpha and the side data the
    // decoder reads; the size is taken from Out). Raises EImageFile naming
    // Name. MaxPixels bounds what the file's frames declare.
    virtual void Load(const uint8_t* Data, size_t Size, const std::string& Name, int64_t MaxPixels, TDecoded& Out,
                      TImageInfo& Info, std::vector<std::string>& Notes) const = 0;
    // Encodes the request onto Out. Raises EImageFile naming Request.Name.
    virtual void Save(const TEncodeRequest& Request, TWriter& Out) const = 0;
    // True when EXIF, XMP and IPTC are added by the metadata library after
    // encoding (the encoder writes none of them itself).
    virtual bool MetadataAfterEncoding() const { return false; }
};

// Adds a handler, tried after the library's own for sniffing and naming.
void RegisterHandler(std::shared_ptr<const THandler> Handler);

// The handler for a format name or extension ("jpg"), or null.
const THandler* FindHandler(const std::string& Format);

// The handler whose Sniff accepts the bytes, or null.
const THandler* SniffHandler(const uint8_t* Data, size_t Size);

}  // namespace imagefile

#pragma GCC visibility pop
