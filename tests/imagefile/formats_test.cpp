// Files made here byte by byte or through the codec libraries, loaded back:
// the bit-field widening of BMP, TIFF's layouts, PNG data past the picture,
// GIF and palette round trips, orientation and the option refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glarion/imagefile.h>

namespace fs = std::filesystem;

namespace {

// Holds the files of one test in a directory named after the process. TearDown removes it after
// each test, while the loops inside a test reuse one name and overwrite the file case by case.
class Formats : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = fs::temp_directory_path() / ("glarion-formats-" + std::to_string(::getpid()));
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    std::string Path(const std::string& Name) const { return (FDir / Name).native(); }
    // The unnamed stream closes the file at the end of its statement, so the returned path can be
    // loaded at once.
    std::string Put(const std::string& Name, const std::string& Bytes) const {
        std::ofstream(Path(Name), std::ios::binary) << Bytes;
        return Path(Name);
    }
    fs::path FDir;
};

// Least significant byte first, as BMP stores numbers: LE(1000, 2) gives E8 03. Bytes may be at
// most 4, because a shift by 32 or more is undefined for this type.
std::string LE(uint32_t V, int Bytes) {
    std::string s;
    for (int k = 0; k < Bytes; ++k) s += char(V >> (8 * k));
    return s;
}

// A one-row 16-bit bit-field BMP of the given pixel values and masks.
std::string BitFieldBmp(const std::vector<uint16_t>& Values, uint32_t R, uint32_t G, uint32_t B) {
    // BMP rows are padded to a multiple of 4 bytes: three values take 6 bytes and get 2 of
    // padding.
    std::string rows;
    for (const uint16_t v : Values) rows += LE(v, 2);
    while (rows.size() % 4 != 0) rows += '\0';
    // The pixels start after the 14-byte file header, the 40-byte info header and the three 4-byte
    // masks, at byte 66.
    const uint32_t offset = 14 + 40 + 12;
    // The masks are written between the info header and the row, which is why the offset counts
    // them. Four values give 8 bytes of row and a file of 66 + 8 = 74 bytes.
    return "BM" + LE(uint32_t(offset + rows.size()), 4) + LE(0, 4) + LE(offset, 4) + LE(40, 4) +
           LE(uint32_t(Values.size()), 4) + LE(1, 4) + LE(1, 2) + LE(16, 2) + LE(3, 4) +
           LE(uint32_t(rows.size()), 4) + std::string(16, '\0') + LE(R, 4) + LE(G, 4) + LE(B, 4) + rows;
}

// Drops the top byte, so pixels compare as 0xRRGGBB whatever alpha the bitmap reports.
uint32_t Pixel(const platform::TBitmap& B, int X, int Y) { return B.Argb(X, Y) & 0xFFFFFFu; }

TEST_F(Formats, BitFieldChannelsWidenSoThatTheTopValueIsWhite) {
    // Every mask width from 1 to 8 bits, in the blue channel (the others
    // zero-width would be no BMP: red and green take one bit each above it).
    for (int bits = 1; bits <= 8; ++bits) {
        SCOPED_TRACE(bits);
        const uint32_t max = (1u << bits) - 1;
        // For 3 bits the masks are blue 0x7, green 0x8 and red 0x10: adjacent and without overlap.
        // At 8 bits red is 0x200, still inside the 16-bit pixel.
        const uint32_t blue = max, green = 1u << bits, red = 1u << (bits + 1);
        // The two ends of the range and their neighbours. With one bit these collapse to 0, 1, 0,
        // 1, which is harmless.
        const std::vector<uint16_t> values = {0, 1, uint16_t(max - 1), uint16_t(max)};
        platform::TBitmap b;
        imagefile::LoadBitmapFromFile(Put("f.bmp", BitFieldBmp(values, red, green, blue)), b);
        for (size_t i = 0; i < values.size(); ++i) {
            // Rounds to the nearest of 0 to 255. With 3 bits max is 7: 1 gives (255 + 3) / 7 = 36,
            // 6 gives 1533 / 7 = 219 and 7 gives 255. The values stay inside the blue mask, so red
            // and green are zero and the whole pixel equals this number.
            const uint32_t expected = (values[i] * 255 + max / 2) / max;
            EXPECT_EQ(Pixel(b, int(i), 0), expected) << "value " << values[i];
        }
    }
    // 5-5-5 and 5-6-5 white is white.
    for (const auto& masks : {std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}, {0xF800, 0x07E0, 0x001F}}) {
        platform::TBitmap b;
        // All mask bits set, 0x7FFF and 0xFFFF, so that 5-bit and 6-bit channels must both reach
        // 255.
        const uint16_t white = uint16_t(masks[0] | masks[1] | masks[2]);
        imagefile::LoadBitmapFromFile(Put("w.bmp", BitFieldBmp({white}, masks[0], masks[1], masks[2])), b);
        EXPECT_EQ(Pixel(b, 0, 0), 0xFFFFFFu);
    }
}

// A W x H TIFF of Samples samples of Bits bits, value of sample s at (x, y)
// from Value, in the planar layout and blocks asked for.
std::string MakeTiff(const std::string& Path, int Bits, int Samples, bool Planar, bool Tiled,
                     uint32_t (*Value)(int X, int Y, int S)) {
    // Neither side is a multiple of the 16-pixel tile, and 18 rows are no multiple of the 5-row
    // strip, so tiles reach past the picture and the last strip has 3 rows.
    const uint32_t w = 20, h = 18;
    TIFF* t = TIFFOpen(Path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, Bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, Samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, Samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (Samples == 4 || Samples == 2) {
        // Declared as unassociated alpha, meaning that the colours are not multiplied by it; the
        // test can then compare them with the written values directly.
        const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (Tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
    }
    // A strip is treated as a block as wide as the picture, so the loop over x0 runs once for
    // strips and twice for tiles.
    const uint32_t bw = Tiled ? 16 : w, bh = Tiled ? 16 : 5;
    // Planar files hold one sample per pixel in each of Samples planes; contiguous files have one
    // plane with the samples side by side.
    const int planes = Planar ? Samples : 1, inPlane = Planar ? 1 : Samples;
    // Sized for 2 bytes a sample; 8-bit pictures use the first half.
    std::vector<uint8_t> block(size_t(bw) * bh * size_t(inPlane) * 2, 0);
    for (int p = 0; p < planes; ++p)
        for (uint32_t y0 = 0; y0 < h; y0 += bh)
            for (uint32_t x0 = 0; x0 < w; x0 += bw) {
                std::fill(block.begin(), block.end(), 0);
                for (uint32_t y = 0; y < bh; ++y)
                    for (uint32_t x = 0; x < bw; ++x)
                        for (int s = 0; s < inPlane; ++s) {
                            // Counts samples, not bytes. In a contiguous tile of 4 samples, x = 2,
                            // y = 1, s = 3 gives (16 + 2) * 4 + 3 = 75, which for 16 bits means
                            // bytes 150 and 151.
                            const size_t i = (size_t(y) * bw + x) * size_t(inPlane) + size_t(s);
                            // Positions outside the picture are filled with zero: the second tile
                            // column covers 16 to 31, of which 20 to 31 are padding.
                            const uint32_t v = x0 + x < w && y0 + y < h ? Value(int(x0 + x), int(y0 + y), Planar ? p : s) : 0;
                            if (Bits == 16) {
                                // Copies the first two bytes of v, which are its low half on a
                                // little-endian machine. libtiff takes the samples in the
                                // machine's byte order.
                                std::memcpy(&block[2 * i], &v, 2);
                            } else {
                                block[i] = uint8_t(v);
                            }
                        }
                const uint16_t plane = uint16_t(p);
                // A tile is written whole, a strip with just the rows that are left. The last
                // strip of an 8-bit contiguous RGB picture has 20 * 3 * 3 = 180 bytes.
                const tmsize_t size = tmsize_t(size_t(bw) * (Tiled ? bh : std::min(bh, h - y0)) * size_t(inPlane) * size_t(Bits / 8));
                if (Tiled)
                    TIFFWriteEncodedTile(t, TIFFComputeTile(t, x0, y0, 0, plane), block.data(), size);
                else
                    TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, y0, plane), block.data(), size);
            }
    // Closing writes the TIFF directory, so the file cannot be read before this.
    TIFFClose(t);
    return Path;
}

TEST_F(Formats, TiffInEveryLayoutGivesTheValuesWritten) {
    // The value changes with column, row and sample by different steps, so swapped axes, planes or
    // blocks show up as wrong pixels. The remainder keeps it within 16 bits.
    const auto value16 = [](int X, int Y, int S) { return uint32_t((X * 3001 + Y * 517 + S * 9973) % 65536); };
    const auto value8 = [](int X, int Y, int S) { return uint32_t((X * 13 + Y * 7 + S * 50) % 256); };
    for (const int bits : {8, 16})
        for (const int samples : {1, 3, 4})
            for (const bool planar : {false, true})
                for (const bool tiled : {false, true}) {
                    SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(samples) + " samples" +
                                 (planar ? ", planar" : ", contiguous") + (tiled ? ", tiles" : ", strips"));
                    // The plus turns each lambda into a function pointer; two lambdas have
                    // different types and could not share the conditional otherwise.
                    const auto value = bits == 16 ? +value16 : +value8;
                    const std::string path = MakeTiff(Path("t.tif"), bits, samples, planar, tiled, value);
                    platform::TBitmap b;
                    imagefile::TImageInfo info;
                    std::vector<std::string> notes;
                    imagefile::LoadBitmapFromFile(path, b, info, notes);
                    ASSERT_EQ(b.Width(), 20);
                    // Rounded scaling of 65535 to 255: 3001 gives (765255 + 32767) / 65535 = 12.
                    // The largest product, 65535 * 255, still fits in 32 bits.
                    const auto to8 = [&](uint32_t V) { return bits == 16 ? (V * 255 + 32767) / 65535 : V; };
                    // Two opposite corners, a pixel in the second tile column and one in the
                    // second tile row, which also lies in the last, short strip.
                    for (const auto& [x, y] : {std::pair{0, 0}, {19, 17}, {17, 3}, {5, 16}}) {
                        const uint32_t r = to8(value(x, y, 0));
                        // A grey picture is expected to repeat its one sample in all three
                        // channels.
                        const uint32_t g = samples >= 3 ? to8(value(x, y, 1)) : r, bl = samples >= 3 ? to8(value(x, y, 2)) : r;
                        EXPECT_EQ(Pixel(b, x, y), r << 16 | g << 8 | bl) << x << "," << y;
                        if (samples == 4) {
                            // Alpha is stored row by row, 20 values to a row. The checked at()
                            // makes a missing plane throw instead of reading past its end.
                            EXPECT_EQ(info.Alpha.at(size_t(y) * 20 + size_t(x)), to8(value(x, y, 3)));
                        }
                    }
                    EXPECT_EQ(info.BitsPerChannel, bits);
                    // Reducing 16 bits to 8 is announced by one note; an 8-bit file loads without
                    // any.
                    EXPECT_EQ(notes.size(), bits == 16 ? 1u : 0u);
                }
}

TEST_F(Formats, TiffSamplesWithoutAKnownRangeAreRefusedInTheLibrarysWords) {
    const struct {
        int Bits;
        uint16_t Format;
        std::string Kind;
    } cases[] = {
        {32, SAMPLEFORMAT_IEEEFP, "32-bit floating-point samples"},
        {64, SAMPLEFORMAT_IEEEFP, "64-bit floating-point samples"},
        {8, SAMPLEFORMAT_INT, "8-bit signed samples"},
        {16, SAMPLEFORMAT_INT, "16-bit signed samples"},
        {32, SAMPLEFORMAT_UINT, "32-bit samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const std::string path = Path("s.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.Bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, c.Format);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        // One row of two samples, 8 bytes at 32 bits each; the zeros do not matter, since the kind
        // of sample is what gets refused.
        std::vector<uint8_t> row(size_t(2 * c.Bits / 8), 0);
        for (uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(t, row.data(), y, 0);
        TIFFClose(t);
        platform::TBitmap b;
        // Given a size before the load, so that the check after it can tell an untouched bitmap
        // from one that was cleared.
        b.SetSize(1, 1);
        try {
            imagefile::LoadBitmapFromFile(path, b);
            ADD_FAILURE() << "loaded";
        } catch (const imagefile::EImageFile& e) {
            // The full text is compared here, including the path in front and the full stop at the
            // end.
            EXPECT_EQ(std::string(e.what()), path + ": the picture cannot be decoded (" + c.Kind +
                                                 "; this reader takes unsigned samples of 1 to 16 bits).");
        }
        // A refused load leaves the caller's earlier picture in place.
        EXPECT_EQ(b.Width(), 1);
    }
}

// PNG stores its numbers with the high byte first, the reverse of LE above.
std::string BE32(uint32_t V) { return {char(V >> 24), char(V >> 16), char(V >> 8), char(V)}; }

// Lays out length, type, data and checksum. The checksum is computed over type and data together,
// and the length leaves the type out; a reader would reject the chunk if either were done
// differently.
std::string Chunk(const std::string& Type, const std::string& Data) {
    const std::string body = Type + Data;
    return BE32(uint32_t(Data.size())) + body +
           BE32(uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

TEST_F(Formats, PngDataPastThePictureLoadsWithANote) {
    // A 2 x 2 grey picture, then a megabyte of image data the picture does not need.
    const std::string raw = std::string("\0\x10\x20\0\x30\x40", 6);
    // compressBound gives the worst-case size, so compress cannot run out of room.
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())) + 16);
    // Goes into compress as the room available and comes out as the bytes used; the chunk below
    // must take n bytes and not the whole vector.
    uLongf n = uLongf(packed.size());
    ::compress(packed.data(), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    // The first IDAT holds the complete compressed stream. The second continues the image data
    // with bytes that belong to no row, and its checksum is correct, so the surplus is the one
    // thing unusual about the file.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                            Chunk("IHDR", BE32(2) + BE32(2) + std::string("\x08\0\0\0\0", 5)) +
                            Chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), n)) +
                            Chunk("IDAT", std::string(1 << 20, 'x')) + Chunk("IEND", "");
    platform::TBitmap b;
    imagefile::TImageInfo info;
    std::vector<std::string> notes;
    imagefile::LoadBitmapFromFile(Put("tail.png", png), b, info, notes);
    // The last pixel of the last row, 0x40 in the raw data, shows that the picture was decoded to
    // its end.
    EXPECT_EQ(Pixel(b, 1, 1), 0x404040u);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("goes on after the picture is complete"), std::string::npos) << notes[0];
}

// Fills the bitmap row by row from Colour, which must return 0xRRGGBB: the top byte is set to FF
// here. The result is a 24-bit bitmap, so a palette seen later comes from a file and not from this
// function.
void Picture(platform::TBitmap& b, int W, int H, uint32_t (*Colour)(int X, int Y)) {
    platform::TSurface s;
    s.Width = W;
    s.Height = H;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) s.Pixels.push_back(0xFF000000u | Colour(x, y));
    b.SetImage(std::move(s), platform::pf24bit);
}

TEST_F(Formats, GifIsWrittenWithAnExactPaletteOrRefused) {
    platform::TBitmap few, many;
    // Every one of the 35 pixels has its own colour, well within a GIF palette.
    Picture(few, 7, 5, [](int X, int Y) { return uint32_t((X * 40) << 16 | Y * 50); });
    std::vector<std::string> notes;
    imagefile::SaveBitmapToFile(Path("few.gif"), few, {}, notes);
    platform::TBitmap back;
    imagefile::TImageInfo info;
    imagefile::LoadBitmapFromFile(Path("few.gif"), back, info, notes);
    // Equality without tolerance: a palette that merged or approximated colours would fail.
    EXPECT_EQ(back.ToSurface().Pixels, few.ToSurface().Pixels);
    EXPECT_TRUE(info.Palette);
    // X * 20 + Y runs from 0 to 399 without repeats, so the picture has 400 colours and no exact
    // palette of 256 can hold it.
    Picture(many, 20, 20, [](int X, int Y) { return uint32_t(X * 20 + Y); });
    try {
        imagefile::SaveBitmapToFile(Path("many.gif"), many, {}, notes);
        ADD_FAILURE() << "written";
    } catch (const imagefile::EImageFile& e) {
        EXPECT_NE(e.Reason().find("at most 256 colours"), std::string::npos) << e.Reason();
    }
    // The refusal leaves no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(Path("many.gif")));
}

TEST_F(Formats, PalettePicturesStayPalettePicturesWhileEveryPixelIsInThePalette) {
    platform::TBitmap rgb;
    // Red in the odd columns and blue in the even ones, so two palette entries are enough.
    Picture(rgb, 4, 3, [](int X, int) { return X % 2 ? 0xFF0000u : 0x0000FFu; });
    std::vector<std::string> notes;
    imagefile::SaveBitmapToFile(Path("p.gif"), rgb, {}, notes);
    platform::TBitmap pal;
    imagefile::TImageInfo info;
    imagefile::LoadBitmapFromFile(Path("p.gif"), pal, info, notes);
    // The rest of the test starts from a palette bitmap; without this the unchanged cases would
    // prove nothing.
    ASSERT_EQ(pal.PixelFormat(), platform::pf8bit);
    for (const char* ext : {"png", "tif"}) {
        SCOPED_TRACE(ext);
        for (const bool changed : {false, true}) {
            platform::TBitmap b;
            b.Assign(&pal);
            if (changed) {
                // The top-left pixel becomes 0x123456 (Blue, Green, Red bytes).
                uint8_t* top = b.RowForWrite(0);
                // 0x123456 is neither of the picture's two colours, so the palette that info
                // describes no longer covers the picture.
                top[0] = 0x56;
                top[1] = 0x34;
                top[2] = 0x12;
            }
            // A new list for each case, used for both the save and the load, because its being
            // empty is checked below.
            std::vector<std::string> saved;
            const std::string out = Path(std::string("o.") + ext);
            imagefile::SaveBitmapToFile(out, b, info, saved);
            platform::TBitmap again;
            imagefile::TImageInfo againInfo;
            imagefile::LoadBitmapFromFile(out, again, againInfo, saved);
            // Unchanged pixels keep the palette and give no note. One foreign pixel makes the file
            // lose its palette, with a note about it, and the next check shows that the pixels
            // survive either way.
            EXPECT_EQ(againInfo.Palette, !changed);
            EXPECT_EQ(saved.empty(), !changed) << (saved.empty() ? "" : saved[0]);
            EXPECT_EQ(again.ToSurface().Pixels, b.ToSurface().Pixels);
        }
    }
}

TEST_F(Formats, OrientationTurnsThePictureExactly) {
    // 3 x 2, each pixel its own colour; the upright picture for each tag.
    platform::TBitmap in;
    // Each pixel's colour is its own number in reading order: 0 1 2 in the top row, 3 4 5 below.
    Picture(in, 3, 2, [](int X, int Y) { return uint32_t(Y * 3 + X); });
    const struct {
        int Orientation;
        // Orientations 5 to 8 swap the sides, so the 3 x 2 picture becomes 2 wide and 3 high. For
        // 6 the rows are 3 0, 4 1 and 5 2, a quarter turn clockwise.
        int W;
        std::vector<uint32_t> Upright;  // the stored pixel numbers, row by row
    } cases[] = {
        {1, 3, {0, 1, 2, 3, 4, 5}}, {2, 3, {2, 1, 0, 5, 4, 3}}, {3, 3, {5, 4, 3, 2, 1, 0}},
        {4, 3, {3, 4, 5, 0, 1, 2}}, {5, 2, {0, 3, 1, 4, 2, 5}}, {6, 2, {3, 0, 4, 1, 5, 2}},
        {7, 2, {5, 2, 4, 1, 3, 0}}, {8, 2, {2, 5, 1, 4, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Orientation);
        platform::TBitmap b;
        b.Assign(&in);
        imagefile::TImageInfo info;
        info.Orientation = c.Orientation;
        // Ten more than the pixel's number, so the alpha plane must be rearranged in the same way
        // as the colours.
        info.Alpha = {10, 11, 12, 13, 14, 15};
        imagefile::ApplyOrientation(b, info);
        ASSERT_EQ(b.Width(), c.W);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(b.ToSurface().Pixels[i] & 0xFFFFFFu, c.Upright[i]) << i;
            EXPECT_EQ(info.Alpha[i], 10 + c.Upright[i]) << i;
        }
        // The tag is reset to 1, the unturned case of the table, so the picture is not turned a
        // second time.
        EXPECT_EQ(info.Orientation, 1);
    }
}

TEST_F(Formats, EncoderOptionsOutsideTheFormatAreRefused) {
    const struct {
        const char* Format;
        // Here -1 means that the option was not given: PNG refuses a quality of 50 but accepts -1
        // with a compression of 9.
        int Quality, Compression;
        const char* Reason;  // "" when accepted
    } cases[] = {
        {"png", 50, -1, "a quality does not apply to PNG"},
        {"jpg", -1, 5, "a compression does not apply to JPEG"},
        {"tif", -1, 2, "the compression 2 is not within 0..1 for TIFF"},
        {"webp", 100, -1, ""},
        {"png", -1, 9, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        imagefile::TSaveOptions o;
        o.Quality = c.Quality;
        o.Compression = c.Compression;
        try {
            // Checks the options against the format alone; no bitmap is passed.
            imagefile::CheckSaveOptions("out", c.Format, o);
            // Reached when nothing was thrown, so a case that names a reason fails here, and one
            // that should be accepted fails in the handler.
            EXPECT_STREQ(c.Reason, "");
        } catch (const imagefile::EImageFile& e) {
            EXPECT_EQ(e.Reason(), c.Reason);
        }
    }
}

}  // namespace

namespace {

TEST_F(Formats, NetpbmFilesHoldTheirKindAndSayWhatTheyCannot) {
    platform::TBitmap colour, grey, bilevel;
    Picture(colour, 9, 4, [](int X, int Y) { return uint32_t(X * 20 << 16 | Y * 60 << 8 | 7); });
    // Multiplying by 0x010101 repeats the level in the three channels: column 2 gives 50, which is
    // 0x323232.
    Picture(grey, 9, 4, [](int X, int) { return uint32_t(X * 25) * 0x010101u; });
    // A checkerboard of pure black and white, which one bit a pixel can hold without loss.
    Picture(bilevel, 9, 4, [](int X, int Y) { return (X + Y) % 2 ? 0xFFFFFFu : 0u; });
    const struct {
        const char* Ext;
        const platform::TBitmap* In;
        bool Exact;
        const char* Note;  // "" when none
    } cases[] = {
        {"ppm", &colour, true, ""},
        {"pgm", &grey, true, ""},
        {"pgm", &colour, false, "PGM holds grey levels only"},
        {"pbm", &bilevel, true, ""},
        {"pbm", &grey, false, "PBM holds black and white only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Ext) + (c.Exact ? " exact" : " reduced"));
        std::vector<std::string> notes;
        const std::string out = Path(std::string("n.") + c.Ext);
        imagefile::SaveBitmapToFile(out, *c.In, {}, notes);
        EXPECT_EQ(notes.empty() ? std::string() : notes[0].substr(0, std::strlen(c.Note)), c.Note);
        platform::TBitmap back;
        imagefile::LoadBitmapFromFile(out, back);
        // Compared with Exact and not just expected equal: in the reduced cases the pixels must
        // really differ, so the note is known to describe a loss.
        EXPECT_EQ(back.ToSurface().Pixels == c.In->ToSurface().Pixels, c.Exact);
    }
    // The plain forms, with a comment and a 16-bit maximum.
    platform::TBitmap b;
    // Samples are scaled by the stated maximum, so 65535 of 65535 has to come out as 255.
    imagefile::LoadBitmapFromFile(Put("plain.pgm", "P2\n# made by hand\n2 1\n65535\n0 65535\n"), b);
    EXPECT_EQ(Pixel(b, 0, 0), 0u);
    EXPECT_EQ(Pixel(b, 1, 0), 0xFFFFFFu);
}

// An Adam7-interlaced RGBA PNG of W x H, 8 or 16 bits a sample, sample s of
// (x, y) from Value; rows unfiltered.
std::string InterlacedPng(int W, int H, int Bits, uint32_t (*Value)(int X, int Y, int S)) {
    // The first pixel and the distance between pixels, as x and y, for each of the seven passes.
    const int start[][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    const int step[][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::string raw;
    for (int p = 0; p < 7; ++p) {
        // Counts the pass's columns, rounding up. For a width of 9 the first pass has (9 + 7) / 8
        // = 2 columns, 0 and 8, and the second (9 - 4 + 7) / 8 = 1. For a width of 1 the second
        // has 4 / 8 = 0.
        const int pw = (W - start[p][0] + step[p][0] - 1) / step[p][0];
        const int ph = (H - start[p][1] + step[p][1] - 1) / step[p][1];
        // An empty pass adds nothing to the stream, not even filter bytes; a decoder would take
        // such bytes for the next pass.
        if (pw <= 0 || ph <= 0) continue;
        for (int j = 0; j < ph; ++j) {
            // The filter byte in front of each row of a pass; zero means unfiltered.
            raw += '\0';
            for (int i = 0; i < pw; ++i)
                for (int s = 0; s < 4; ++s) {
                    // Turns the position within the pass into the position in the whole picture.
                    const uint32_t v = Value(start[p][0] + i * step[p][0], start[p][1] + j * step[p][1], s);
                    // The high byte goes first in a 16-bit sample; the low byte, or the whole
                    // 8-bit sample, follows.
                    if (Bits == 16) raw += char(v >> 8);
                    raw += char(v);
                }
        }
    }
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf n = uLongf(packed.size());
    ::compress(packed.data(), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           Chunk("IHDR", BE32(uint32_t(W)) + BE32(uint32_t(H)) + char(Bits) + std::string("\x06\0\0\x01", 4)) +
           Chunk("IDAT", std::string(reinterpret_cast<char*>(packed.data()), n)) + Chunk("IEND", "");
}

TEST_F(Formats, InterlacedPngPassesEachAddTheirPixelsToTheRows) {
    // Each pass writes into rows holding the pixels of the passes before;
    // sizes that are no multiple of the 8 x 8 pattern leave passes short or
    // empty. Alpha varies, one picture of each depth is opaque.
    const auto value8 = [](int X, int Y, int S) {
        // Alpha lies between 40 and 239, so no pixel is opaque and even the 1 x 1 picture must
        // keep its alpha plane.
        return uint32_t(S == 0 ? X * 9 : S == 1 ? Y * 13 : S == 2 ? (X ^ Y) * 5 : 40 + (X * 3 + Y * 7) % 200) & 0xFF;
    };
    const auto opaque8 = [](int X, int Y, int S) { return S == 3 ? 255u : uint32_t(X * 9 + Y * 13 + S) & 0xFF; };
    // 16 bits: low bytes that make the rounding to 8 bits go both ways.
    const auto value16 = [](int X, int Y, int S) { return uint32_t(X * 9 + Y * 13 + S * 50) % 255 * 257 + uint32_t(X + Y) % 3 * 60; };
    const auto opaque16 = [](int X, int Y, int S) { return S == 3 ? 65535u : uint32_t((X * 31 + Y * 1009 + S) % 65536); };
    const struct {
        int W, H, Bits;
        uint32_t (*Value)(int, int, int);
        bool Opaque;
    } cases[] = {
        {1, 1, 8, +value8, false},   {3, 2, 8, +value8, false},    {9, 13, 8, +value8, false},
        {33, 17, 8, +value8, false}, {10, 6, 8, +opaque8, true},   {1, 1, 16, +value16, false},
        {9, 13, 16, +value16, false}, {33, 17, 16, +value16, false}, {10, 6, 16, +opaque16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H) + ", " + std::to_string(c.Bits) + " bits");
        platform::TBitmap b;
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        imagefile::LoadBitmapFromFile(Put("i.png", InterlacedPng(c.W, c.H, c.Bits, c.Value)), b, info, notes);
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        // The file has an alpha channel in each case, but a picture whose alpha is opaque
        // throughout is loaded without a plane.
        ASSERT_EQ(info.Alpha.size(), c.Opaque ? 0u : size_t(c.W) * size_t(c.H));
        // Rounding differs from taking the high byte. Red at (15, 5) of the 16-bit picture is 200
        // * 257 + 120 = 51520, which rounds to 200, while its high byte is 201.
        const auto to8 = [&](uint32_t V) { return c.Bits == 16 ? (V * 255 + 32767) / 65535 : V; };
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const uint32_t want = to8(c.Value(x, y, 0)) << 16 | to8(c.Value(x, y, 1)) << 8 | to8(c.Value(x, y, 2));
                EXPECT_EQ(Pixel(b, x, y), want) << x << "," << y;
                if (!c.Opaque) {
                    EXPECT_EQ(info.Alpha[size_t(y) * size_t(c.W) + size_t(x)], to8(c.Value(x, y, 3))) << x << "," << y;
                }
            }
    }
}

TEST_F(Formats, TiffThroughTheRgbaReaderIsReadInBandsOfWholeStrips) {
    // CMYK goes through libtiff's RGBA reader, a band of whole strips at a
    // time: 4096 pixels a row take bands of 60 rows in strips of 5, and the
    // heights end a band short, after one row, or on a strip boundary
    // inside a band. Stored row 0 is the top row, as in every other TIFF.
    const uint32_t w = 4096;
    // With bands of 60 rows, 150 splits into 60 + 60 + 30 and 121 into 60 + 60 + 1; 5 is a single
    // strip and 1 a single row.
    for (const uint32_t h : {150u, 121u, 5u, 1u}) {
        SCOPED_TRACE(h);
        const std::string path = Path("cmyk.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 5);
        std::vector<uint8_t> row(size_t(w) * 4);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &row[size_t(x) * 4];
                // Heights stay below 256, so the first ink names its row and a band placed wrongly
                // or upside down is noticed. The next two inks together hold all 12 bits of the
                // column.
                p[0] = uint8_t(y);
                p[1] = uint8_t(x);
                p[2] = uint8_t(x >> 4);
                p[3] = 0;
            }
            TIFFWriteScanline(t, row.data(), y, 0);
        }
        TIFFClose(t);
        platform::TBitmap b;
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        imagefile::LoadBitmapFromFile(path, b, info, notes);
        ASSERT_EQ(b.Width(), int(w));
        ASSERT_EQ(b.Height(), int(h));
        // The fourth sample is the black ink and must not be taken for alpha.
        EXPECT_TRUE(info.Alpha.empty());
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t stored = y;
            for (const uint32_t x : {0u, 1u, 255u, 1000u, w - 1}) {
                // Without black, each channel is 255 minus its ink. At x = 1000, y = 61 that gives
                // red 255 - 61 = 194, green 255 - 232 = 23 and blue 255 - 62 = 193.
                const uint32_t want = (255 - stored % 256) << 16 | (255 - x % 256) << 8 | (255 - (x >> 4) % 256);
                // ASSERT stops at the first wrong pixel, where a misplaced band would otherwise
                // report hundreds.
                ASSERT_EQ(Pixel(b, int(x), int(y)), want) << x << "," << y;
            }
        }
    }
}

TEST_F(Formats, WebpAlphaComesBackExactlyBesideItsColours) {
    // Lossless WebP: the colours decode into the rows, the alpha through a
    // second decode; an opaque picture has no alpha plane.
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "alpha");
        platform::TBitmap b;
        Picture(b, 13, 7, [](int X, int Y) { return uint32_t(X * 19) << 16 | uint32_t(Y * 31) << 8 | uint32_t(X ^ Y); });
        imagefile::TImageInfo info;
        // The alpha runs from 1 to 255 and leaves out 0, because a WebP encoder may change the
        // colours under fully transparent pixels, and those are compared exactly below.
        if (!opaque)
            for (int i = 0; i < 13 * 7; ++i) info.Alpha.push_back(uint8_t(1 + i * 11 % 255));
        imagefile::TSaveOptions o;
        // The exact comparisons below depend on this quality; a lossy encoding would shift the
        // colours.
        o.Quality = 100;
        std::vector<std::string> notes;
        imagefile::SaveBitmapToFile(Path("a.webp"), b, info, notes, o);
        platform::TBitmap back;
        imagefile::TImageInfo again;
        imagefile::LoadBitmapFromFile(Path("a.webp"), back, again, notes);
        EXPECT_EQ(back.ToSurface().Pixels, b.ToSurface().Pixels);
        // For the opaque picture both planes are empty, so this also checks that none was made up.
        EXPECT_EQ(again.Alpha, info.Alpha);
    }
}

TEST_F(Formats, JpegStreamedOutSaysWhenTheWriteFails) {
    // The encoder passes its bytes on a megabyte at a time: a file of less
    // (written when the encoder ends) and one of several megabytes (written
    // while it runs) onto a device that is full fail with the system's
    // words; written to a file, the same pictures decode again.
    for (const int side : {64, 1500}) {
        SCOPED_TRACE(side);
        platform::TBitmap b;
        // Unsigned products that wrap around give noise, which JPEG compresses badly; smooth
        // colours would keep the large file too small for the test.
        Picture(b, side, side, [](int X, int Y) { return uint32_t(X * 2654435761u ^ Y * 40503u) & 0xFFFFFFu; });
        imagefile::TSaveOptions o;
        // A descriptor has no extension to take the format from, so it is named here.
        o.Format = "jpeg";
        o.Quality = 100;
        std::vector<std::string> notes;
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        try {
            imagefile::SaveBitmapToDescriptor(full, b, {}, notes, o);
            ADD_FAILURE() << "written";
        } catch (const imagefile::EImageFile& e) {
            EXPECT_EQ(e.Errno(), ENOSPC) << e.what();
        }
        ::close(full);
        imagefile::SaveBitmapToFile(Path("s.jpg"), b, {}, notes, o);
        // Confirms that the large picture exceeds 2,097,152 bytes and so passes through the
        // encoder in several pieces; otherwise both sides would test the same final write.
        if (side > 64) {
            EXPECT_GT(fs::file_size(Path("s.jpg")), 2u << 20);
        }
        platform::TBitmap back;
        imagefile::LoadBitmapFromFile(Path("s.jpg"), back);
        // JPEG does not keep pixels exactly, so decoding and the width are what is checked.
        EXPECT_EQ(back.Width(), side);
    }
}

}  // namespace
