// Image files into and out of the platform's TBitmap, without a GUI toolkit:
// BMP, PNG, JPEG, TIFF, WebP and GIF, each through a handler of its own, with
// what the 24-bit picture does not hold (alpha, depth, palette, metadata)
// returned beside it and carried to the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glarion/platform/graphics.h>
#include <glarion/platform/sysutils.h>

#pragma GCC visibility push(default)

namespace imagefile {

// A file that cannot be read, decoded or written, or a picture over the
// limit. Message() is "FILE: what went wrong." with FILE the name as given;
// File() and Reason() ("is a directory") give the two halves, Errno() the
// system's error number when the system refused (0 otherwise).
class EImageFile : public platform::Exception {
public:
    // The message File + ": " + Reason, a full stop added unless Reason
    // ends in one.
    EImageFile(const std::string& File, const std::string& Reason, int Errno = 0);
    // The file's name as given.
    const std::string& File() const { return FFile; }
    // What went wrong, as passed to the constructor.
    const std::string& Reason() const { return FReason; }
    // The system's error number, 0 when the system did not refuse.
    int Errno() const { return FErrno; }

private:
    std::string FFile, FReason;
    int FErrno = 0;
};

// The default largest picture: 89,478,485 pixels (2^31 - 1 bytes of 24-bit
// pixels, less rounding, for a square picture).
constexpr int64_t kDefaultMaxPixels = 89478485;

// The most start-of-scan markers a JPEG file may hold. A progressive JPEG of
// libjpeg's standard script has 10 scans and optimised ones a few dozen; each
// scan is a pass over the whole picture's coefficients, so the cap bounds the
// decoding time of a small file to 100 passes.
constexpr int kMaxJpegScans = 100;

// What a file holds beyond the 24-bit picture, filled by loading and read by
// saving. Everything is optional: a default TImageInfo means "nothing known".
struct TImageInfo {
    std::string Format;               // format of IN, lower case ("png", "jpeg", "bmp")
    // The picture's width and height in pixels.
    int Width = 0, Height = 0;        // size of the picture loaded
    // One byte a pixel, Width x Height, row 0 the top row, column 0 the left;
    // empty when IN has no alpha channel or every pixel is opaque.
    std::vector<uint8_t> Alpha;
    int BitsPerChannel = 8;           // depth of IN's channels before reduction to 8
    bool Grey = false;                // IN is a grey picture (grey format or grey palette)
    bool Palette = false;             // IN is a palette picture (the bitmap holds the palette)
    // The resolution across and down, in dots per metre.
    int DotsPerMeterX = 0, DotsPerMeterY = 0;  // 0 when IN states none
    std::vector<std::pair<std::string, std::string>> Text;  // text chunks or comments: key, value
    std::vector<uint8_t> Icc;         // ICC colour profile
    std::vector<uint8_t> Exif;        // EXIF block (TIFF structure, no "Exif\0\0" prefix)
    std::string Xmp;                  // XMP packet
    std::vector<uint8_t> Iptc;        // IPTC block (IPTC records)
    // Orientation 1..8 from EXIF or, in a TIFF without EXIF, its own tag; 0
    // when none. Pixels are rotated only by ApplyOrientation.
    int Orientation = 0;
    bool OrientationFromTiff = false;  // Orientation is the TIFF tag's, not EXIF's
    int Frames = 1;                   // frames or pages of IN; the first is loaded
};

// Options for writing a picture.
struct TSaveOptions {
    // Format to write ("png", "jpg"...); empty takes it from Path's extension.
    // Needed when writing to a descriptor or to memory.
    std::string Format;
    // JPEG and WebP 0..100; -1 the format's default (kDefaultQuality).
    int Quality = -1;
    // PNG 0..9 (0 none; 1 and 2 run-length, up filter or a filter a row; 3..9
    // deflate's levels with a filter a row); TIFF 0 none, 1 LZW; -1 the
    // format's default.
    int Compression = -1;
};
// The defaults that -1 stands for: JPEG and WebP quality 90, PNG
// compression 6 (deflate level 6), TIFF compression 0 (none).
constexpr int kDefaultQuality = 90;
constexpr int kDefaultPngCompression = 6;
constexpr int kDefaultTiffCompression = 0;

// Loads Path (a name as bytes, never decoded) into Bitmap (one change
// notification). Palette pictures load as pf8bit with their palette, others
// as pf24bit or pf32bit (with alpha). The size the file declares is checked
// against MaxPixels, and against the 2^31 - 1 bytes of a 24-bit buffer,
// before any pixel is decoded. Bitmap is unchanged when loading fails. A
// directory is refused as "is a directory", a FIFO or device as "is not a
// regular file".
void LoadBitmapFromFile(const std::string& Path, platform::TBitmap& Bitmap, int64_t MaxPixels = kDefaultMaxPixels);
// The same, filling Info and appending to Notes one sentence for each thing
// the 24-bit picture does not keep ("16 bits a channel reduced to 8.").
void LoadBitmapFromFile(const std::string& Path, platform::TBitmap& Bitmap, TImageInfo& Info,
                        std::vector<std::string>& Notes, int64_t MaxPixels = kDefaultMaxPixels);

// The same from a file's bytes in memory; Name stands for the file in messages.
void LoadBitmapFromBytes(const void* Data, size_t Size, platform::TBitmap& Bitmap,
                         int64_t MaxPixels = kDefaultMaxPixels, const std::string& Name = "picture");
void LoadBitmapFromBytes(const void* Data, size_t Size, platform::TBitmap& Bitmap, TImageInfo& Info,
                         std::vector<std::string>& Notes, int64_t MaxPixels = kDefaultMaxPixels,
                         const std::string& Name = "picture");

// The same from an open descriptor read to its end (standard input: the
// format comes from the content); Name stands for it in messages ("-"). The
// descriptor stays open.
void LoadBitmapFromDescriptor(int Fd, platform::TBitmap& Bitmap, TImageInfo& Info, std::vector<std::string>& Notes,
                              int64_t MaxPixels = kDefaultMaxPixels, const std::string& Name = "-");

// A check the decoders and encoders make between their steps (rows, strips,
// scans, pages, the encoders' own passes), for a deadline: an exception it
// throws ends the load or save at once, with nothing written, and reaches
// the caller. One for the process, set before loads and saves start; an
// empty function removes it.
void SetStepCheck(std::function<void()> Check);

// The size Path's header declares, read without decoding a pixel (for
// planning memory); false when the file cannot be read, is in no format a
// handler knows, or declares no size up front.
bool ReadDeclaredSize(const std::string& Path, int64_t& Width, int64_t& Height);

// Writes Bitmap to Path in Options.Format or the format Path's extension
// names, carrying Info's side data where the format holds it: alpha (when
// Info.Alpha matches the picture's size), grey (when Info.Grey and every
// pixel has three equal channels), the palette (when Info.Palette, the bitmap
// is pf8bit and every pixel is one of its colours), resolution, text, ICC,
// EXIF, XMP, IPTC. Appends to Notes one sentence for each thing OUT cannot
// hold. A .bmp is a 24-bit uncompressed bottom-up BMP whose pixel array holds
// exactly the bitmap's 24-bit buffer (and nothing of Info but the
// resolution). The file is written beside Path under a temporary name and
// renamed over it only when complete, so a failure leaves Path untouched; an
// existing Path that is not a regular file is refused. Write errors carry the
// system's own text ("No space left on device").
void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap);
void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                      std::vector<std::string>& Notes, const TSaveOptions& Options = {});

// The same to an open descriptor (standard output); Options.Format is
// required; Name stands for it in messages ("-"). The descriptor stays open.
void SaveBitmapToDescriptor(int Fd, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                            std::vector<std::string>& Notes, const TSaveOptions& Options,
                            const std::string& Name = "-");

// The same into memory: the whole file's bytes. Options.Format is required.
std::vector<uint8_t> SaveBitmapToBytes(const platform::TBitmap& Bitmap, const TImageInfo& Info,
                                       std::vector<std::string>& Notes, const TSaveOptions& Options,
                                       const std::string& Name = "picture");

// Raises EImageFile (exit-2 material for a tool: nothing has been read or
// written yet) when an option of Options does not apply to Format or lies
// outside its range: "--quality does not apply to PNG", "the compression 2 is
// not within 0..1 for TIFF". Format is a name or extension ("jpg").
void CheckSaveOptions(const std::string& Name, const std::string& Format, const TSaveOptions& Options);

// The bytes of the .bmp file SaveBitmapToFile writes for Bitmap; raises
// EImageFile for an empty picture.
std::vector<uint8_t> EncodeBitmapAsBmp(const platform::TBitmap& Bitmap);

// Turns the pixels (and Info.Alpha) as Info.Orientation says, so that the
// picture stands upright, and sets Info.Orientation to 1 (in the EXIF block
// too); quarter turns swap the sides. Nothing happens for 0 or 1.
void ApplyOrientation(platform::TBitmap& Bitmap, TImageInfo& Info);

// Drops the metadata of Info: text, ICC profile, EXIF, XMP, IPTC and the
// orientation.
void StripMetadata(TImageInfo& Info);

// A format this installation reads or writes.
struct TImageFormat {
    std::string Name;  // lower case, as given to --format or an extension
    // Whether the installation can read it, and write it.
    bool Read = false, Write = false;
};
// Every format name and alias the handlers know, the registered ones too,
// each once, sorted by name.
std::vector<TImageFormat> ImageFormats();

// True when Format (an extension or --format value, any case, with or
// without its dot) can be written.
bool CanWriteFormat(const std::string& Format);

}  // namespace imagefile

#pragma GCC visibility pop
