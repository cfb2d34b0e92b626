/*
 * Checks how picture files are read into a bitmap and written back, and what is reported when
 * something is refused or lost. Inputs are built by hand, byte by byte, or encoded by Qt, then put
 * in a scratch folder, because the load and save calls under test work on paths. A load fills a
 * bitmap and, in its longer form, side data and a list of notes; save tests mostly load the result
 * again and compare. Tables of cases drive the larger tests, each pairing an input or output with
 * a check and the note it must raise.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <functional>

#include <glarion/imagefile.h>
#include <glarion/qt/imagefile.h>

namespace fs = std::filesystem;

namespace {

// GLARION_PICTURES has to be defined by the build as a string holding the folder of stored
// pictures; without it this does not compile.
const std::string kPictures = GLARION_PICTURES;

// Stores V with its low byte first, as BMP headers need on every host: 40 becomes 28 00 00 00 in
// hex. There is no bounds check, so At + 4 must not exceed the size of B.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    for (int k = 0; k < 4; ++k) B[At + size_t(k)] = uint8_t(V >> (8 * k));
}

// A BMP file with the given header fields and Palette entries, followed by
// PixelBytes bytes of pixel data.
std::vector<uint8_t> Bmp(int32_t W, int32_t H, uint16_t Bits, uint32_t PaletteEntries, size_t PixelBytes) {
    // 14 bytes of file header and 40 of info header come before the palette, which takes four
    // bytes an entry. With 16 entries the pixel data starts at 54 + 64 = 118.
    const size_t offset = 54 + 4 * PaletteEntries;
    // Everything starts as zero, so the fields not set below, such as the compression, read as 0,
    // which means plain uncompressed rows.
    std::vector<uint8_t> f(offset + PixelBytes, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(offset));
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(W));
    Put32(f, 22, uint32_t(H));
    f[26] = 1;
    // Only the low byte of the depth is written; the high byte stays 0 from the fill, which is
    // enough for any depth below 256.
    f[28] = uint8_t(Bits);
    Put32(f, 46, PaletteEntries);
    for (uint32_t i = 0; i < PaletteEntries; ++i) {  // entry i: grey i*17, blue
        // BMP palette entries are stored blue, green, red, then a spare byte. Entry 1 is therefore
        // 255, 17, 17 in the file, which is RGB(17, 17, 255).
        f[54 + 4 * i] = 255;
        f[54 + 4 * i + 1] = uint8_t(i * 17);
        f[54 + 4 * i + 2] = uint8_t(i * 17);
    }
    return f;
}

// A folder of this run's files, removed with everything in it when the
// tests end.
class TScratch {
public:
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // files.
    TScratch() : FDir(fs::temp_directory_path() / ("glarion-img-" + std::to_string(::getpid()))) {
        fs::create_directories(FDir);
    }
    ~TScratch() { fs::remove_all(FDir); }
    const fs::path& Dir() const { return FDir; }

private:
    fs::path FDir;
};

// The static is made on the first call and destroyed at normal program exit, so the folder
// outlives every test that writes to it and the returned reference stays valid meanwhile.
const fs::path& ScratchDir() {
    static const TScratch scratch;
    return scratch.Dir();
}

// Puts Bytes in the scratch folder under Name and returns the full path. A file of that name from
// an earlier case is replaced, so names may be reused. Empty Bytes give an empty file, which the
// save tests use to get a path for their output.
std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const fs::path p = ScratchDir() / Name;
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the caller gets the path.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return p.string();
}

}  // namespace

TEST(ImageFile, StoredPictureLoadsAsEightBitWithPalette) {
    platform::TBitmap b;
    int changes = 0;
    // Counts notifications: a load sets size, format, palette and pixels, yet listeners must hear
    // of it just once.
    b.OnChange = [&](platform::TObject*) { ++changes; };
    imagefile::LoadBitmapFromFile(kPictures + "/picture1.bmp", b);
    EXPECT_EQ(b.Width(), 240);
    EXPECT_EQ(b.Height(), 180);
    EXPECT_EQ(b.PixelFormat(), platform::pf8bit);
    EXPECT_EQ(b.Palette().size(), 256u);
    EXPECT_EQ(changes, 1);
}

TEST(ImageFile, FourAndOneBitPalettesLoadAsEightBit) {
    for (uint16_t bits : {uint16_t(1), uint16_t(4)}) {
        // Two pixels fit in one byte at either depth, and BMP rows are padded to four bytes, hence
        // 4 bytes of pixel data for the single row.
        auto f = Bmp(2, 1, bits, bits == 1 ? 2 : 16, 4);
        f.back() = 0;
        // The leftmost pixel sits in the highest bits. At 4 bits 0x10 splits into indexes 1 and 0;
        // at 1 bit 0x40 is 01000000, giving indexes 0 and 1. So the pixel with index 1 is the
        // first in one case and the second in the other, as the check below selects.
        f[f.size() - 4] = bits == 4 ? 0x10 : 0x40;  // pixel 0 = index 1 / 0, pixel 1 = index 0 / 1
        platform::TBitmap b;
        imagefile::LoadBitmapFromFile(Write("pal" + std::to_string(bits) + ".bmp", f), b);
        EXPECT_EQ(b.PixelFormat(), platform::pf8bit) << bits;
        EXPECT_EQ(b.Width(), 2);
        const platform::TColor expected = platform::RGB(17, 17, 255);
        EXPECT_EQ(b.Canvas().Pixels(bits == 4 ? 0 : 1, 0), expected) << bits;
    }
}

TEST(ImageFile, BombIsRefusedFromItsHeaderQuickly) {
    // The header promises ten thousand million pixels while the file holds 64 bytes of them, so
    // the size has to be judged before anything is allocated or decoded.
    const std::string path = Write("bomb.bmp", Bmp(100000, 100000, 24, 0, 64));
    platform::TBitmap b;
    const auto start = std::chrono::steady_clock::now();
    try {
        imagefile::LoadBitmapFromFile(path, b);
        // Reached only if the load did not throw; FAIL then leaves the test at once.
        FAIL();
    } catch (const imagefile::EImageFile& e) {
        EXPECT_NE(std::string(e.what()).find("100000 x 100000 pixels, more than the limit of 89478485"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(b.Empty());
    // A generous bound: it is there to catch a load that works through the claimed pixels first,
    // not to measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ImageFile, CorruptAndTruncatedFilesAreErrors) {
    // In turn: a signature with almost no header, bytes with no signature, a sound header whose
    // pixels are missing, and an empty file. The third would need 10 rows of 32 bytes, 320 in all,
    // and has 5.
    const std::vector<std::vector<uint8_t>> files = {
        {'B', 'M', 1, 2, 3},
        std::vector<uint8_t>(100, 0xFF),
        Bmp(10, 10, 24, 0, 5),  // pixel data cut short
        {},
    };
    int i = 0;
    for (const auto& f : files) {
        platform::TBitmap b;
        // Gives the bitmap a known size beforehand, so that a load which changes it and then
        // throws is noticed.
        b.SetSize(1, 1);
        const std::string path = Write("corrupt" + std::to_string(i++) + ".bmp", f);
        EXPECT_THROW(imagefile::LoadBitmapFromFile(path, b), imagefile::EImageFile) << i;
        EXPECT_EQ(b.Width(), 1) << "unchanged on failure";
    }
}

// What the 24-bit picture does not hold: loaded beside it, carried to OUT
// where OUT's format holds it, and noted where not.
namespace {

// Encodes Image in memory and returns the file content. The string is used as a byte container,
// zeros included. A Quality of -1 leaves the choice to Qt's encoder. A failed write is recorded
// against the test but does not stop it.
std::string Bytes(const QImage& Image, const char* Format, int Quality = -1) {
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, Format);
    w.setQuality(Quality);
    EXPECT_TRUE(w.write(Image)) << Format;
    return b.toStdString();
}

std::string WriteText(const std::string& Name, const std::string& Content) {
    return Write(Name, std::vector<uint8_t>(Content.begin(), Content.end()));
}

// Holds the three results of one load together, so that a check can look at pixels, side data and
// notes through one argument.
struct TLoaded {
    platform::TBitmap Bitmap;
    imagefile::TImageInfo Info;
    std::vector<std::string> Notes;
};

void Load(const std::string& Path, TLoaded& L) { imagefile::LoadBitmapFromFile(Path, L.Bitmap, L.Info, L.Notes); }

// True if some note contains Part. Matching a piece rather than the whole lets the tests ignore
// the rest of the wording.
bool HasNote(const std::vector<std::string>& Notes, const std::string& Part) {
    return std::any_of(Notes.begin(), Notes.end(), [&](const std::string& N) { return N.find(Part) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& Notes) {
    std::string s;
    for (const auto& n : Notes) s += n + " | ";
    return s;
}

// A 2 x 2 GIF with two frames, written out by hand (Qt writes no GIF).
std::string TwoFrameGif() {
    // The explicit lengths are needed because the literals contain zero bytes, at which a plain
    // conversion to string would stop. They add up to 8 + 10 + 5 = 23 bytes a frame, a number the
    // truncation test relies on.
    const std::string frame =
        std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) +             // graphic control: 0.1 s
        std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10) +    // image descriptor 2 x 2
        std::string("\x02\x02\x84\x51\x00", 5);                          // LZW: four pixels of index 0
    // 13 bytes of header and screen descriptor, 6 of colour table, two frames of 23 and the
    // closing semicolon: 66 bytes in all.
    return std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13) + std::string("\xFF\x00\x00\x00\x00\xFF", 6) +
           frame + frame + ";";
}

// An APP1 segment holding EXIF with one tag, the orientation.
std::string ExifOrientation(uint16_t Orientation) {
    // "II" marks the TIFF part as little-endian, so the tag 0x0112 is stored as 12 01. The value
    // field is four bytes wide, so the orientation is filled up with three zeros; only its low
    // byte is kept. The last four zeros say that no further directory follows.
    std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +  // one entry
                       std::string("\x12\x01\x03\0\x01\0\0\0", 8) + char(Orientation) + std::string(3, '\0') +
                       std::string(4, '\0');
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker, and is stored high byte
    // first, unlike the TIFF data inside. Here it is 6 + 26 + 2 = 34.
    const size_t length = payload.size() + 2;
    return std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

}  // namespace

TEST(ImageFileSideData, EachInputKindLoadsWithWhatItHeldAndItsNote) {
    QImage rgba(3, 2, QImage::Format_ARGB32);
    rgba.fill(qRgba(200, 100, 50, 255));
    // One pixel that is not opaque makes the alpha plane worth keeping. Its low alpha of 7 also
    // shows whether the colour comes through unscaled.
    rgba.setPixel(1, 0, qRgba(10, 20, 30, 7));
    QImage opaque(2, 2, QImage::Format_ARGB32);
    opaque.fill(qRgba(9, 8, 7, 255));
    QImage deep(2, 1, QImage::Format_RGBX64);
    // An 8-bit value is the 16-bit one divided by 257, rounded. Green 0x0080 is 128 / 257 = 0.498
    // and gives 0; blue 0xFF7F is 65407 / 257 = 254.502 and gives 255.
    deep.setPixelColor(0, 0, QColor::fromRgba64(0x00FF, 0x0080, 0xFF7F));  // 0.99 -> 1, 0.50 -> 1, 254.5 -> 254.99.. -> 255
    // 0x7F80 is 32640 / 257 = 127.004 and gives 127; 0x807F is 32895 / 257 = 127.996 and gives
    // 128, where cutting off the fraction would give 127 for both.
    deep.setPixelColor(1, 0, QColor::fromRgba64(0x7F80, 0x807F, 0xFFFF));
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(77);
    QImage palette(2, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    palette.fill(1);
    QImage meta(2, 2, QImage::Format_RGB32);
    meta.fill(qRgb(1, 2, 3));
    meta.setDotsPerMeterX(11811);  // 300 dpi
    meta.setDotsPerMeterY(11811);
    meta.setText("Title", "A small picture");
    meta.setColorSpace(QColorSpace::DisplayP3);

    // Note is a piece of text that must appear among the notes; a null Note means that the load
    // must give no notes at all.
    const struct {
        const char* Name;
        std::string File;
        std::function<void(const TLoaded&)> Check;
        const char* Note;
    } cases[] = {
        {"alpha.png", Bytes(rgba, "png"),
         [](const TLoaded& L) {
             // A failed ASSERT returns from this lambda only, which is enough to keep the indexing
             // below within the plane; the loop then goes on with the note check.
             ASSERT_EQ(L.Info.Alpha.size(), 6u);
             EXPECT_EQ(L.Info.Alpha[1], 7);
             EXPECT_EQ(L.Info.Alpha[0], 255);
             EXPECT_EQ(L.Bitmap.Canvas().Pixels(1, 0), platform::RGB(10, 20, 30));
         },
         nullptr},
        {"opaque-alpha.png", Bytes(opaque, "png"),
         [](const TLoaded& L) { EXPECT_TRUE(L.Info.Alpha.empty()) << "an opaque plane is no alpha"; }, nullptr},
        {"deep.png", Bytes(deep, "png"),
         [](const TLoaded& L) {
             EXPECT_EQ(L.Info.BitsPerChannel, 16);
             // Rounded to nearest, not truncated: 255/65535 of full scale is 1, not 0.
             EXPECT_EQ(L.Bitmap.Canvas().Pixels(0, 0), platform::RGB(1, 0, 255));
             EXPECT_EQ(L.Bitmap.Canvas().Pixels(1, 0), platform::RGB(127, 128, 255));
         },
         "16 bits a channel reduced to 8"},
        {"grey.png", Bytes(grey, "png"),
         [](const TLoaded& L) {
             EXPECT_TRUE(L.Info.Grey);
             EXPECT_EQ(L.Bitmap.Canvas().Pixels(3, 3), platform::RGB(77, 77, 77));
         },
         nullptr},
        {"palette.png", Bytes(palette, "png"),
         [](const TLoaded& L) {
             EXPECT_TRUE(L.Info.Palette);
             EXPECT_FALSE(L.Info.Grey);
             EXPECT_EQ(L.Bitmap.PixelFormat(), platform::pf8bit);
             EXPECT_EQ(L.Bitmap.Canvas().Pixels(0, 0), platform::RGB(0, 0, 255));
         },
         nullptr},
        {"frames.gif", TwoFrameGif(),
         [](const TLoaded& L) {
             EXPECT_EQ(L.Info.Frames, 2);
             EXPECT_EQ(L.Info.DotsPerMeterX, 0) << "GIF states no resolution; Qt's default is not one";
         },
         "2 frames; only the first is processed"},
        {"meta.png", Bytes(meta, "png"),
         [](const TLoaded& L) {
             EXPECT_EQ(L.Info.DotsPerMeterX, 11811);
             ASSERT_EQ(L.Info.Text.size(), 1u);
             EXPECT_EQ(L.Info.Text[0], std::make_pair(std::string("Title"), std::string("A small picture")));
             EXPECT_FALSE(L.Info.Icc.empty());
         },
         nullptr},
        {"rotated.jpg",
         [&] {
             // The EXIF segment goes in directly after the two-byte start marker that opens a JPEG
             // file.
             const std::string jpeg = Bytes(rgba.convertToFormat(QImage::Format_RGB32), "jpeg");
             return jpeg.substr(0, 2) + ExifOrientation(6) + jpeg.substr(2);
         }(),
         [](const TLoaded& L) {
             // Orientation 6 asks for a quarter turn. Applying it would make the 3 x 2 picture 2
             // wide, so the width of 3 below proves that the tag is reported and not acted on.
             EXPECT_EQ(L.Info.Orientation, 6);
             EXPECT_FALSE(L.Info.Exif.empty());
             EXPECT_EQ(L.Bitmap.Width(), 3) << "pixels are not rotated";
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoaded l;
        Load(WriteText(c.Name, c.File), l);
        c.Check(l);
        if (c.Note != nullptr)
            EXPECT_TRUE(HasNote(l.Notes, c.Note)) << Joined(l.Notes);
        else
            EXPECT_TRUE(l.Notes.empty()) << Joined(l.Notes);
    }
}

TEST(ImageFile, AGifCutAnywhereIsTruncatedOrLoadsWithANote) {
    // Cut inside the screen descriptor, the colour table, the first frame:
    // the file is truncated; cut after the first frame (down to a missing
    // trailer), the picture loads and a note says where the file ends.
    const std::string gif = TwoFrameGif();
    // 42 bytes take in the header, the colour table and the whole first frame. It has to follow
    // any change to TwoFrameGif.
    const size_t firstFrameEnd = 13 + 6 + 23;
    // Starts at 6 so that the signature is always whole and the file is still known as a GIF. The
    // last cut, at 65, drops only the trailer.
    for (size_t cut = 6; cut < gif.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(gif.size()));
        TLoaded l;
        l.Bitmap.SetSize(1, 1);
        const std::string path = WriteText("cut.gif", gif.substr(0, cut));
        if (cut < firstFrameEnd) {
            try {
                Load(path, l);
                // Records the failure without leaving the test, so the remaining cuts are still
                // tried.
                ADD_FAILURE() << "loaded: " << Joined(l.Notes);
            } catch (const imagefile::EImageFile& e) {
                EXPECT_EQ(std::string(e.what()), path + ": the file is truncated.");
            }
            EXPECT_EQ(l.Bitmap.Width(), 1) << "unchanged on failure";
            continue;
        }
        Load(path, l);
        EXPECT_EQ(l.Bitmap.Width(), 2);
        EXPECT_TRUE(HasNote(l.Notes, "the file ends early, after its first frame.")) << Joined(l.Notes);
    }
}

TEST(ImageFileSideData, OutputCarriesWhatItsFormatHoldsAndNotesTheRest) {
    QImage rgba(3, 2, QImage::Format_ARGB32);
    rgba.fill(qRgba(200, 100, 50, 128));
    rgba.setDotsPerMeterX(11811);
    rgba.setDotsPerMeterY(11811);
    rgba.setText("Title", "kept");
    // Converting to RGB32 drops the alpha channel, so the JPEG input differs from the PNG one in
    // the side data it brings.
    const std::string jpeg = Bytes(rgba.convertToFormat(QImage::Format_RGB32), "jpeg");
    TLoaded alpha, rotated;
    Load(WriteText("side.png", Bytes(rgba, "png")), alpha);
    Load(WriteText("side.jpg", jpeg.substr(0, 2) + ExifOrientation(8) + jpeg.substr(2)), rotated);

    // In points at one of the two loads above, so each input is saved in several formats without
    // being read again.
    const struct {
        const TLoaded* In;
        const char* Out;
        std::function<void(const TLoaded&)> Check;
        const char* Note;
    } cases[] = {
        {&alpha, "side-out.png",
         [](const TLoaded& L) {
             ASSERT_EQ(L.Info.Alpha.size(), 6u);
             EXPECT_EQ(L.Info.Alpha[5], 128);
             EXPECT_EQ(L.Info.DotsPerMeterX, 11811);
             ASSERT_EQ(L.Info.Text.size(), 1u);
             EXPECT_EQ(L.Info.Text[0].second, "kept");
         },
         nullptr},
        {&alpha, "side-out.tif", [](const TLoaded& L) { EXPECT_EQ(L.Info.Alpha.size(), 6u); }, "TIFF cannot hold text"},
        {&alpha, "side-out.jpg", [](const TLoaded& L) { EXPECT_TRUE(L.Info.Alpha.empty()); },
         "JPEG cannot hold an alpha channel"},
        {&alpha, "side-out.bmp", [](const TLoaded& L) { EXPECT_EQ(L.Info.DotsPerMeterX, 11811); },
         "BMP cannot hold an alpha channel and text"},
        // The orientation tag travels as it is, in a PNG's EXIF chunk or a JPEG's.
        {&rotated, "rot-out.png", [](const TLoaded& L) { EXPECT_EQ(L.Info.Orientation, 8); }, nullptr},
        {&rotated, "rot-out.jpg", [](const TLoaded& L) { EXPECT_EQ(L.Info.Orientation, 8); }, nullptr},
        {&rotated, "rot-out.bmp", [](const TLoaded& L) { EXPECT_EQ(L.Info.Orientation, 0); },
         "EXIF data (with orientation 8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Out);
        // Only the path's extension differs between saves of the same input, so it is what selects
        // the format.
        const std::string out = Write(c.Out, {});
        std::vector<std::string> notes;
        imagefile::SaveBitmapToFile(out, c.In->Bitmap, c.In->Info, notes);
        if (c.Note != nullptr)
            EXPECT_TRUE(HasNote(notes, c.Note)) << Joined(notes);
        else
            EXPECT_TRUE(notes.empty()) << Joined(notes);
        // The file is read back into a fresh object, so that what the checks see can only have
        // come from the file.
        TLoaded back;
        Load(out, back);
        EXPECT_EQ(back.Bitmap.Width(), 3);
        c.Check(back);
    }
}

TEST(ImageFileSideData, GreyStaysGreyOnlyWhileEveryPixelIsGrey) {
    QImage grey(16, 16, QImage::Format_Grayscale8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) grey.setPixel(x, y, qRgb(x * 16, x * 16, x * 16));
    TLoaded in;
    Load(WriteText("g.png", Bytes(grey, "png")), in);
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        platform::TBitmap b;
        // Works on a copy, so the red pixel does not reach the loaded picture. The side data in
        // the loaded object still says grey in both rounds, so the save has to look at the pixels
        // themselves.
        b.Assign(&in.Bitmap);
        if (colour) b.Canvas().SetPixels(0, 0, platform::RGB(255, 0, 0));
        for (const char* ext : {"png", "jpg", "tif"}) {
            SCOPED_TRACE(ext);
            const std::string out = Write(std::string("g-out.") + ext, {});
            std::vector<std::string> notes;
            imagefile::SaveBitmapToFile(out, b, in.Info, notes);
            // Read with Qt directly, since the question is which pixel format the file itself
            // holds.
            QImageReader reader(QString::fromStdString(out));
            const QImage back = reader.read();
            // The format tests are needed because isGrayscale looks at pixel values for RGB
            // images: a grey picture stored as full colour would pass it alone.
            EXPECT_EQ(back.isGrayscale() && back.format() != QImage::Format_RGB32 &&
                          back.format() != QImage::Format_ARGB32,
                      !colour)
                << back.format();
        }
    }
}

TEST(ImageFileSideData, EncoderOptionsReachTheEncoder) {
    QImage smooth(64, 64, QImage::Format_RGB32);
    // Integer division comes first, giving flat 16 x 16 blocks: x = 40 gives 40 / 16 * 60 = 120.
    // Such areas leave the compressors plenty to gain, so the settings show in the file size.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) smooth.setPixel(x, y, qRgb(x / 16 * 60, y / 16 * 60, 90));
    platform::TBitmap b;
    qtbridge::FromQImage(smooth, b);
    // Saves the same bitmap with the given options and returns the file's size. The checks compare
    // two sizes with each other instead of with fixed numbers, which would depend on the encoder's
    // version.
    const auto size = [&](const char* Ext, int Quality, int Compression) {
        const std::string out = Write(std::string("opt.") + Ext, {});
        std::vector<std::string> notes;
        imagefile::TSaveOptions o;
        o.Quality = Quality;
        o.Compression = Compression;
        imagefile::SaveBitmapToFile(out, b, {}, notes, o);
        return fs::file_size(out);
    };
    EXPECT_LT(size("jpg", 10, -1), size("jpg", 95, -1));
    EXPECT_LT(size("png", -1, 9), size("png", -1, 0));
    EXPECT_LT(size("tif", -1, 1), size("tif", -1, 0));
    imagefile::TSaveOptions bad;
    // An out-of-range quality must end in an error rather than be quietly adjusted.
    bad.Quality = 101;
    std::vector<std::string> notes;
    EXPECT_THROW(imagefile::SaveBitmapToFile(Write("bad.jpg", {}), b, {}, notes, bad), imagefile::EImageFile);
}

TEST(ImageFileSideData, FormatsComeFromTheInstallation) {
    const auto formats = imagefile::ImageFormats();
    // Returns an iterator into formats, or its end if the name is not listed; hence the ASSERT in
    // the loop before the result is dereferenced.
    const auto find = [&](const std::string& Name) {
        return std::find_if(formats.begin(), formats.end(), [&](const auto& F) { return F.Name == Name; });
    };
    for (const char* name : {"bmp", "png", "jpeg", "tiff", "webp"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(find(name), formats.end());
        EXPECT_TRUE(find(name)->Read && find(name)->Write);
    }
    // The list above has the name "jpeg", so this covers both the short alias and capital letters.
    EXPECT_TRUE(imagefile::CanWriteFormat("JPG"));
    EXPECT_FALSE(imagefile::CanWriteFormat("xyz"));
}

TEST(ImageFile, WrittenBmpIsTheExactDumpOfTheBuffer) {
    // Odd widths pad their rows; a band of rows at a time must give the same bytes.
    for (const int w : {1, 2, 3, 5, 997}) {
        SCOPED_TRACE(w);
        platform::TBitmap b;
        b.SetSize(w, 7);
        // Each channel follows the position differently, so shifted or swapped rows change the
        // bytes. Values of x above 255 wrap round in the cast, which does no harm here.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, platform::RGB(uint8_t(x), uint8_t(y * 30), uint8_t(x ^ y)));
        const std::string out = Write("dump.bmp", {});
        imagefile::SaveBitmapToFile(out, b);
        std::ifstream f(out, std::ios::binary);
        // The stream buffer iterators take every byte as it is, without skipping white space; the
        // empty braces stand for the end of the file.
        const std::vector<uint8_t> written{std::istreambuf_iterator<char>(f), {}};
        // Comparing whole vectors covers the length too, so a missing or extra padding byte fails
        // as well.
        EXPECT_EQ(written, imagefile::EncodeBitmapAsBmp(b));
    }
}
