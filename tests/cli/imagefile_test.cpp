/*
 * Checks how qtbridge::LoadBitmapFromFile fills a platform::TBitmap, using one stored picture and
 * small BMP files assembled in memory. Bmp lays out the headers, palette and zeroed pixel bytes, a
 * test may then patch pixels, and Write puts the result on disk because the loader takes a path.
 * Good files must arrive as pf8bit with their colours kept; bad ones must throw EImageFile and
 * leave the bitmap as it was.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include <glarion/qt/imagefile.h>

namespace fs = std::filesystem;

namespace {

const std::string kPictures = GLARION_PICTURES;

// Stores V low byte first, as BMP fields need. B is not grown, so it must already reach At + 4
// bytes.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    for (int k = 0; k < 4; ++k) B[At + size_t(k)] = uint8_t(V >> (8 * k));
}

// A BMP file with the given header fields and Palette entries, followed by
// PixelBytes bytes of pixel data.
std::vector<uint8_t> Bmp(int32_t W, int32_t H, uint16_t Bits, uint32_t PaletteEntries, size_t PixelBytes) {
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: 16 entries give 118.
    const size_t offset = 54 + 4 * PaletteEntries;
    std::vector<uint8_t> f(offset + PixelBytes, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, uint32_t(offset));
    Put32(f, 14, 40);
    Put32(f, 18, uint32_t(W));
    Put32(f, 22, uint32_t(H));
    f[26] = 1;
    f[28] = uint8_t(Bits);
    Put32(f, 46, PaletteEntries);
    for (uint32_t i = 0; i < PaletteEntries; ++i) {  // entry i: grey i*17, blue
        f[54 + 4 * i] = 255;
        f[54 + 4 * i + 1] = uint8_t(i * 17);
        f[54 + 4 * i + 2] = uint8_t(i * 17);
    }
    return f;
}

std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const fs::path p = fs::temp_directory_path() / ("glarion-img-" + std::to_string(::getpid()) + "-" + Name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return p.string();
}

}  // namespace

TEST(ImageFile, StoredPictureLoadsAsEightBitWithPalette) {
    platform::TBitmap b;
    int changes = 0;
    b.OnChange = [&](platform::TObject*) { ++changes; };
    qtbridge::LoadBitmapFromFile(kPictures + "/picture1.bmp", b);
    EXPECT_EQ(b.Width(), 240);
    EXPECT_EQ(b.Height(), 180);
    EXPECT_EQ(b.PixelFormat(), platform::pf8bit);
    EXPECT_EQ(b.Palette().size(), 256u);
    EXPECT_EQ(changes, 1);
}

TEST(ImageFile, FourAndOneBitPalettesLoadAsEightBit) {
    for (uint16_t bits : {uint16_t(1), uint16_t(4)}) {
        auto f = Bmp(2, 1, bits, bits == 1 ? 2 : 16, 4);
        f.back() = 0;
        // The single row is padded to four bytes, so this is its first byte. The leftmost pixel
        // sits in the high bits: 0x10 is nibbles 1, 0 and 0x40 is bits 0, 1.
        f[f.size() - 4] = bits == 4 ? 0x10 : 0x40;  // pixel 0 = index 1 / 0, pixel 1 = index 0 / 1
        platform::TBitmap b;
        qtbridge::LoadBitmapFromFile(Write("pal" + std::to_string(bits) + ".bmp", f), b);
        EXPECT_EQ(b.PixelFormat(), platform::pf8bit) << bits;
        EXPECT_EQ(b.Width(), 2);
        const platform::TColor expected = platform::RGB(17, 17, 255);
        EXPECT_EQ(b.Canvas().Pixels(bits == 4 ? 0 : 1, 0), expected) << bits;
    }
}

TEST(ImageFile, BombIsRefusedFromItsHeaderQuickly) {
    // The header claims 10,000,000,000 pixels over only 64 bytes of data.
    const std::string path = Write("bomb.bmp", Bmp(100000, 100000, 24, 0, 64));
    platform::TBitmap b;
    const auto start = std::chrono::steady_clock::now();
    try {
        qtbridge::LoadBitmapFromFile(path, b);
        FAIL();
    } catch (const qtbridge::EImageFile& e) {
        EXPECT_NE(std::string(e.what()).find("100000 x 100000 pixels, more than the limit of 89478485"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(b.Empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ImageFile, CorruptAndTruncatedFilesAreErrors) {
    // The 10 x 10 case needs ten rows of 32 bytes, 320 in all, and gets 5.
    const std::vector<std::vector<uint8_t>> files = {
        {'B', 'M', 1, 2, 3},
        std::vector<uint8_t>(100, 0xFF),
        Bmp(10, 10, 24, 0, 5),  // pixel data cut short
        {},
    };
    int i = 0;
    for (const auto& f : files) {
        platform::TBitmap b;
        // A 1 x 1 start makes a bitmap cleared or resized by a failed load show up in the width
        // check.
        b.SetSize(1, 1);
        const std::string path = Write("corrupt" + std::to_string(i++) + ".bmp", f);
        EXPECT_THROW(qtbridge::LoadBitmapFromFile(path, b), qtbridge::EImageFile) << i;
        EXPECT_EQ(b.Width(), 1) << "unchanged on failure";
    }
}
