// Image files into and out of the platform's TBitmap: BMP, PNG, JPEG and the
// other formats Qt reads and writes, with what the 24-bit picture does not
// hold (alpha, depth, metadata) returned beside it and carried to the output.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glarion/platform/graphics.h>
#include <glarion/platform/sysutils.h>

#pragma GCC visibility push(default)

class QImage;

namespace qtbridge {

// A file that cannot be read, decoded or written, or a picture over the
// limit. Message() is "FILE: what went wrong." with FILE the name as given;
// File() and Reason() ("is a directory") give the two halves.
class EImageFile : public platform::Exception {
public:
    EImageFile(const std::string& File, const std::string& Reason);
    explicit EImageFile(const std::string& Message);
    const std::string& File() const { return FFile; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FFile, FReason;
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
    int Width = 0, Height = 0;        // size of the picture loaded
    // One byte a pixel, Width x Height, row 0 the top row, column 0 the left;
    // empty when IN has no alpha channel or every pixel is opaque.
    std::vector<uint8_t> Alpha;
    int BitsPerChannel = 8;           // depth of IN's channels before reduction to 8
    bool Grey = false;                // IN is a grey picture (grey format or grey palette)
    bool Palette = false;             // IN is a palette picture
    int DotsPerMeterX = 0, DotsPerMeterY = 0;  // 0 when IN states none
    std::vector<std::pair<std::string, std::string>> Text;  // text chunks or comments: key, value
    std::vector<uint8_t> Icc;         // ICC colour profile
    std::vector<uint8_t> Exif;        // EXIF block (TIFF structure, no "Exif\0\0" prefix)
    std::string Xmp;                  // XMP packet
    std::vector<uint8_t> Iptc;        // IPTC block (IPTC records)
    int Orientation = 0;              // EXIF orientation 1..8, 0 when none; pixels are never rotated
    int Frames = 1;                   // frames or pages of IN; the first is loaded
};

// Options for writing a picture.
struct TSaveOptions {
    // Format to write ("png", "jpg"...); empty takes it from Path's extension.
    // Needed when writing to a descriptor.
    std::string Format;
    // 0..100 for JPEG and WebP (and other formats that take a quality); -1 is
    // the default, kDefaultQuality.
    int Quality = -1;
    // PNG: 0 none; 1 fast run-length (the default, kDefaultPngCompression);
    // 2 run-length with a filter chosen per row; 3..9 deflate's levels, slower,
    // smallest for drawings and screenshots. TIFF: 0 none,
    // 1 LZW (default kDefaultTiffCompression, none: LZW without a predictor
    // seldom shrinks a photograph); -1 the default.
    int Compression = -1;
};
constexpr int kDefaultQuality = 90;
constexpr int kDefaultPngCompression = 1;
constexpr int kDefaultTiffCompression = 0;

// Loads Path (a name as bytes, never decoded; one beginning ":/" is one of
// the program's Qt resources) into Bitmap (one change
// notification). Palette pictures (1, 4 and 8 bits) load as pf8bit with their
// palette, others as pf24bit or pf32bit (with alpha). The size the file
// declares is checked against MaxPixels, and against the 2^31 - 1 bytes of a
// 24-bit buffer, before any pixel is decoded. Bitmap is unchanged when
// loading fails. A directory is refused as "is a directory", a FIFO or device
// as "is not a regular file".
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
// format comes from the content); Name stands for it in messages ("-").
void LoadBitmapFromDescriptor(int Fd, platform::TBitmap& Bitmap, TImageInfo& Info, std::vector<std::string>& Notes,
                              int64_t MaxPixels = kDefaultMaxPixels, const std::string& Name = "-");

// The size Path's header declares, read without decoding a pixel (for
// planning memory); false when the file cannot be read or declares none.
bool ReadDeclaredSize(const std::string& Path, int64_t& Width, int64_t& Height);

// Writes Bitmap to Path in Options.Format or the format Path's extension
// names, carrying Info's side data where the format holds it: alpha (when
// Info.Alpha matches the picture's size), grey (when Info.Grey and every
// pixel has three equal channels), resolution, text, ICC, EXIF, XMP, IPTC.
// Appends to Notes one sentence for each thing OUT cannot hold.
// A .bmp is a 24-bit uncompressed bottom-up BMP whose pixel array holds
// exactly the bitmap's 24-bit buffer (and nothing of Info but the
// resolution). The file is written beside Path under a temporary name and
// renamed over it only when complete, so a failure leaves Path untouched; an
// existing Path that is not a regular file is refused. Write errors carry the
// system's own text ("No space left on device").
void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap);
void SaveBitmapToFile(const std::string& Path, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                      std::vector<std::string>& Notes, const TSaveOptions& Options = {});

// The same to an open descriptor (standard output); Options.Format is
// required; Name stands for it in messages ("-").
void SaveBitmapToDescriptor(int Fd, const platform::TBitmap& Bitmap, const TImageInfo& Info,
                            std::vector<std::string>& Notes, const TSaveOptions& Options,
                            const std::string& Name = "-");

// The bytes of the .bmp file SaveBitmapToFile writes for Bitmap; raises
// EImageFile for an empty picture.
std::vector<uint8_t> EncodeBitmapAsBmp(const platform::TBitmap& Bitmap);

// A format this installation reads or writes, as Qt reports it at run time.
struct TImageFormat {
    std::string Name;  // lower case, as given to --format or an extension
    bool Read = false, Write = false;
};
std::vector<TImageFormat> ImageFormats();

// True when Format (an extension or --format value, any case) can be written.
bool CanWriteFormat(const std::string& Format);

// Keeps the messages of Qt's image plugins and of the metadata library off
// the terminal: while a load or save runs on a thread they are collected and
// folded into its error or notes; other Qt messages go to the handler that
// was installed before. Loading and saving install it on first use; calling
// it early is harmless.
void InstallImageMessageHandler();

// Conversions between a TBitmap and a QImage (RGB32; palette images keep
// their palette in the bitmap).
QImage ToQImage(const platform::TBitmap& Bitmap);
void FromQImage(const QImage& Image, platform::TBitmap& Bitmap);

}  // namespace qtbridge

#pragma GCC visibility pop
