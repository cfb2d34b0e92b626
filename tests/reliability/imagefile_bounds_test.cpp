// Image files whose headers claim sizes at the limits of their fields: each
// is refused from what it declares, before a decoder allocates anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <glarion/qt/imagefile.h>

namespace {

std::string Corpus(const std::string& Name) {
    std::ifstream f(std::string(GLARION_FUZZ_CORPUS) + "/imagefile/" + Name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), {}};
    // The first byte of a corpus input picks the fuzzer's operation.
    return bytes.empty() ? bytes : bytes.substr(1);
}

TEST(ImageFileBounds, HeadersAtTheLimitsAreRefusedFromWhatTheyDeclare) {
    const struct {
        std::string Input, Message;
    } cases[] = {
        // Rows of 2^31 - 1 pixels of 24 bits, 2^31 - 1 rows.
        {"bmp-row-bytes-overflow", "more than the limit"},
        // IHDR of 2^32 - 1 x 2^32 - 1.
        {"png-huge-ihdr", "4294967295 x 4294967295 pixels"},
        // A text chunk claiming 2,046,820,389 bytes in a file of 304.
        {"png-chunk-longer-than-file", "the file is truncated"},
        {"bomb.bmp", "100000 x 100000 pixels, more than the limit of 89478485"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        const std::string bytes = Corpus(c.Input);
        ASSERT_FALSE(bytes.empty());
        platform::TBitmap b;
        try {
            qtbridge::LoadBitmapFromBytes(bytes.data(), bytes.size(), b);
            ADD_FAILURE() << "loaded";
        } catch (const qtbridge::EImageFile& e) {
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(b.Empty());
    }
}

TEST(ImageFileBounds, BytesAndFilesLoadAlike) {
    // The same checks and the same pixels from memory as from a file.
    const std::string bytes = Corpus("p8.bmp");
    const auto path = std::filesystem::temp_directory_path() / ("glarion-bounds-" + std::to_string(::getpid()) + ".bmp");
    std::ofstream(path, std::ios::binary) << bytes;
    platform::TBitmap fromFile, fromBytes;
    qtbridge::LoadBitmapFromFile(path.string(), fromFile);
    std::filesystem::remove(path);
    qtbridge::LoadBitmapFromBytes(bytes.data(), bytes.size(), fromBytes);
    ASSERT_FALSE(fromBytes.Empty());
    EXPECT_EQ(fromBytes.Surface().Pixels, fromFile.Surface().Pixels);
    EXPECT_EQ(fromBytes.PixelFormat(), fromFile.PixelFormat());
    EXPECT_EQ(qtbridge::EncodeBitmapAsBmp(fromBytes), qtbridge::EncodeBitmapAsBmp(fromFile));
}

}  // namespace
