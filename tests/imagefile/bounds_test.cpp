// Image files whose headers claim sizes at the limits of their fields: each
// is refused from what it declares, before a decoder allocates anything.
#include <gtest/gtest.h>

#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <glarion/imagefile.h>

namespace {

// Strips the leading operation byte, so callers get the image file as the loader would see it. A
// name that cannot be opened gives an empty string, since a failed stream is at its end from the
// start.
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
        // A missing corpus input would otherwise reach the loader as zero bytes and fail with an
        // unrelated message.
        ASSERT_FALSE(bytes.empty());
        platform::TBitmap b;
        try {
            imagefile::LoadBitmapFromBytes(bytes.data(), bytes.size(), b);
            ADD_FAILURE() << "loaded";
        } catch (const imagefile::EImageFile& e) {
            // The expected text is a fragment found anywhere in the message, so the wording around
            // it may change without breaking the case.
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        // The bitmap is new in this pass of the loop; still empty here, it shows that the refused
        // load put no partial picture in it.
        EXPECT_TRUE(b.Empty());
    }
}

TEST(ImageFileBounds, BytesAndFilesLoadAlike) {
    // The same checks and the same pixels from memory as from a file.
    const std::string bytes = Corpus("p8.bmp");
    // The process id keeps test processes running at the same time from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / ("glarion-bounds-" + std::to_string(::getpid()) + ".bmp");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load below opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    platform::TBitmap fromFile, fromBytes;
    imagefile::LoadBitmapFromFile(path.string(), fromFile);
    // Removed ahead of the checks, because a failed ASSERT leaves the function at once.
    std::filesystem::remove(path);
    imagefile::LoadBitmapFromBytes(bytes.data(), bytes.size(), fromBytes);
    // Two empty bitmaps would compare equal below, so that case is ruled out first.
    ASSERT_FALSE(fromBytes.Empty());
    EXPECT_EQ(fromBytes.ToSurface().Pixels, fromFile.ToSurface().Pixels);
    EXPECT_EQ(fromBytes.PixelFormat(), fromFile.PixelFormat());
    // Encoding both again catches a difference that shows in the written bytes but not in the
    // pixels or the format.
    EXPECT_EQ(imagefile::EncodeBitmapAsBmp(fromBytes), imagefile::EncodeBitmapAsBmp(fromFile));
}

}  // namespace

// Hostile structures refused before a decoder runs, file kinds and names as
// bytes, write errors with the system's text, and streams.
namespace {

namespace fs = std::filesystem;

// Most significant byte first, the order PNG uses: 1000 becomes 00 00 03 E8. The braces build the
// string from four characters, so zero bytes are kept.
std::string BE32(uint32_t V) { return {char(V >> 24), char(V >> 16), char(V >> 8), char(V)}; }

// The length field counts the data alone, while the checksum covers the type and the data. An
// empty chunk is therefore 12 bytes: 4 of length, 4 of type and 4 of checksum.
std::string PngChunk(const std::string& Type, const std::string& Data) {
    const std::string body = Type + Data;
    const auto crc = uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return BE32(uint32_t(Data.size())) + body + BE32(crc);
}

// Signature and IHDR chunk together take 8 + 25 = 33 bytes. The explicit lengths 8 and 5 matter: a
// literal with zero bytes in it would otherwise end at the first one.
std::string PngHeader(uint32_t W, uint32_t H) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", BE32(W) + BE32(H) + std::string("\x08\x02\0\0\0", 5));
}

// A failed write is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
std::string PngBytes(const QImage& Image) {
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(Image));
    return b.toStdString();
}

// Gives each test an empty directory of its own. The name depends on the process alone, so tests
// in one process reuse it one after the other and rely on TearDown to clear it.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("glarion-files-" + std::to_string(::getpid()));
        // A run that was killed may have left files under a process id that is now in use again;
        // the tests that list the directory would count them.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the bytes unchanged, replacing a file of the same name, and closes the file before
    // the path is returned.
    std::string Put(const std::string& Name, const std::string& Bytes) {
        const std::string p = (dir / Name).native();
        std::ofstream(p, std::ios::binary) << Bytes;
        return p;
    }
    // The reason a load of Path is refused, "" when it loads.
    static std::string Refusal(const std::string& Path) {
        platform::TBitmap b;
        try {
            imagefile::LoadBitmapFromFile(Path, b);
        } catch (const imagefile::EImageFile& e) {
            // Besides fetching the reason, each refusal is checked for two rules: the bitmap stays
            // empty, and the exception names the file by exactly the path passed in. Other
            // exception types are not caught and fail the test.
            EXPECT_TRUE(b.Empty());
            EXPECT_EQ(e.File(), Path);
            return e.Reason();
        }
        return {};
    }
    fs::path dir;
};

TEST_F(ImageFiles, HostileStructuresAreRefusedBeforeDecoding) {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(10, 200, 30));
    const std::string png = PngBytes(small);
    // A progressive JPEG as Qt writes it: a real one, well under the cap.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter w(&buffer, "jpeg");
        w.setProgressiveScanWrite(true);
        ASSERT_TRUE(w.write(small));
    }
    const std::string jpg = jpeg.toStdString();
    // Scans added after the first: each a header and one byte of data.
    const size_t sos = jpg.find("\xFF\xDA");
    // Without a scan marker the position would be npos, and the second substr below would throw.
    ASSERT_NE(sos, std::string::npos);
    std::string scans;
    // The loop runs one time more than the cap: with the 100 named in the expected message, 101
    // scans are added, so the limit is passed even before the picture's own scans count.
    for (int i = 0; i <= imagefile::kMaxJpegScans; ++i) scans += std::string("\xFF\xDA\0\x08\x01\x01\0\0\x3F\0\x55", 11);
    // The extra scans go in front of the first real one, so everything the file declares before
    // its scans stays intact.
    const std::string bomb = jpg.substr(0, sos) + scans + jpg.substr(sos);
    // Deflated zeros under a 1 x 1 header: a few kilobytes that inflate to megabytes.
    const QByteArray zeros = qCompress(QByteArray(8 << 20, '\0'), 9).mid(4);  // drop Qt's length prefix
    const struct {
        const char* Name;
        // A std::string and not a C string, because the contents hold zero bytes.
        std::string Bytes;
        const char* Reason;  // "" when the file loads
    } cases[] = {
        {"fine.png", png, ""},
        {"progressive.jpg", jpg, ""},
        {"scan-bomb.jpg", bomb, "more than 100 scans"},
        {"zeros-after-header.png", PngHeader(16, 16) + std::string(1 << 20, '\0'), "the file is damaged"},
        {"lowercase-junk.png", PngHeader(16, 16) + std::string("\0\0\0\0ab1d", 8) + std::string(64, 'x'), "the file is damaged"},
        // Inflated only as far as the picture needs: it loads, quickly, with a note.
        {"inflate-bomb.png", PngHeader(1, 1) + PngChunk("IDAT", zeros.toStdString()) + PngChunk("IEND", ""), ""},
        {"many-small-chunks.png",
         [] {
             std::string chunks;
             // Each empty chunk takes 12 bytes, so the 100001 of them make a file of about 1.2 MB.
             for (int i = 0; i < 100001; ++i) chunks += PngChunk("tiMe", "");
             return PngHeader(16, 16) + chunks + PngChunk("IEND", "");
         }(),
         "small chunks"},
        {"chunk-past-end.png", png.substr(0, 33) + BE32(1000) + "tEXt" + std::string(100, 'a'), "the file is truncated"},
        {"truncated.jpg", jpg.substr(0, jpg.size() * 2 / 3), "the file is truncated"},
        {"empty.png", "", "not a picture in a known format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The clock starts before the file is written, so the two seconds cover Put as well as the
        // load.
        const auto start = std::chrono::steady_clock::now();
        const std::string reason = Refusal(Put(c.Name, c.Bytes));
        // An empty fragment is found in every string, so the files that should load need an exact
        // comparison of their own.
        if (*c.Reason == '\0')
            EXPECT_EQ(reason, "");
        else
            EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST_F(ImageFiles, NamesAreBytesAndFileKindsHaveTheirOwnMessages) {
    platform::TBitmap b;
    b.SetSize(3, 2);
    // Latin-1 names, not UTF-8: written, found and read back under exactly these bytes.
    const std::string in = (dir / "r\xe9s.bmp").native(), out = (dir / "s\xe9t.png").native();
    imagefile::SaveBitmapToFile(in, b);
    platform::TBitmap loaded;
    imagefile::LoadBitmapFromFile(in, loaded);
    imagefile::SaveBitmapToFile(out, loaded);
    // A directory is listed in no fixed order, hence the set. Its exact equality also shows that
    // no further file was left beside the two pictures.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().native());
    EXPECT_EQ(names, (std::set<std::string>{"r\xe9s.bmp", "s\xe9t.png"}));

    const std::string fifo = (dir / "fifo.png").native();
    // Nothing holds the other end of this FIFO, so a plain blocking open of it, for reading or for
    // writing, would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Refusal(dir.native()), "is a directory");
    EXPECT_EQ(Refusal(fifo), "is not a regular file");  // and never waits for a writer
    EXPECT_EQ(Refusal((dir / "missing.png").native()), "no such file");
    for (const std::string& target : {fifo, dir.native(), std::string("/dev/null")}) {
        SCOPED_TRACE(target);
        try {
            imagefile::SaveBitmapToFile(target, b);
            ADD_FAILURE() << "written";
        } catch (const imagefile::EImageFile& e) {
            // The directory has its own message; the FIFO and the device share the other one.
            EXPECT_EQ(e.Reason(), target == dir.native() ? "is a directory" : "is not a regular file");
        }
    }
    // A writer that puts a new file in place of the target by renaming would have turned the FIFO
    // into a regular file.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
    // The three entries are the two pictures and the FIFO.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << "no temporary file left";
}

TEST_F(ImageFiles, WriteErrorsCarryTheSystemsText) {
    platform::TBitmap b;
    b.SetSize(64, 64);
    // Writes to this device fail with ENOSPC, which gives a disk-full error without filling a
    // disk.
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full here";
    for (const char* format : {"bmp", "png", "jpg"}) {
        SCOPED_TRACE(format);
        imagefile::TSaveOptions o;
        o.Format = format;
        std::vector<std::string> notes;
        try {
            // A descriptor has no file name; the last argument supplies the one that the message
            // begins with.
            imagefile::SaveBitmapToDescriptor(full, b, {}, notes, o, "-");
            ADD_FAILURE() << "written";
        } catch (const imagefile::EImageFile& e) {
            EXPECT_EQ(e.Message(), "-: " + std::string(std::strerror(ENOSPC)) + ".");
        }
    }
    ::close(full);
    try {
        // The parent directories do not exist, so creating the file fails.
        imagefile::SaveBitmapToFile((dir / "no" / "such" / "x.png").native(), b);
        ADD_FAILURE() << "written";
    } catch (const imagefile::EImageFile& e) {
        // The reason is the bare system text; the message, as compared above, puts the name and a
        // colon before it and a full stop after it.
        EXPECT_EQ(e.Reason(), std::strerror(ENOENT));
    }
}

TEST_F(ImageFiles, PicturesGoThroughDescriptorsWithTheFormatFromTheContent) {
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(qRgba(1, 2, 3, 40));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string png = PngBytes(picture);
    // The whole picture is written before anyone reads, so it must fit in the pipe's buffer; 5 x 3
    // pixels do. Closing the write end afterwards lets the reader see the end of the data.
    ASSERT_EQ(::write(fds[1], png.data(), png.size()), ssize_t(png.size()));
    ::close(fds[1]);
    platform::TBitmap b;
    imagefile::TImageInfo info;
    std::vector<std::string> notes;
    imagefile::LoadBitmapFromDescriptor(fds[0], b, info, notes);
    ::close(fds[0]);
    EXPECT_EQ(info.Format, "png");
    // One alpha value for each of the 5 x 3 pixels.
    ASSERT_EQ(info.Alpha.size(), 15u);

    const std::string out = (dir / "out.webp").native();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT, 0600);
    imagefile::TSaveOptions o;
    o.Format = "webp";
    // The info from the load carries the alpha into the written file.
    imagefile::SaveBitmapToDescriptor(fd, b, info, notes, o);
    ::close(fd);
    // Read back by Qt itself, so a mistake shared by the library's own reader and writer would
    // still show.
    const QImage back(QString::fromStdString(out));
    EXPECT_EQ(back.size(), QSize(5, 3));
    EXPECT_NEAR(qAlpha(back.pixel(2, 1)), 40, 2);
    // Standard input redirected from a file is read as that file.
    const int in = ::open(out.c_str(), O_RDONLY);
    // A new info, so that values from the first load cannot satisfy the checks below.
    imagefile::TImageInfo again;
    imagefile::LoadBitmapFromDescriptor(in, b, again, notes);
    ::close(in);
    EXPECT_EQ(again.Format, "webp");
    EXPECT_EQ(again.Alpha.size(), 15u);
}

TEST_F(ImageFiles, PluginMessagesNeverReachStandardError) {
    QImage small(32, 32, QImage::Format_RGB32);
    small.fill(qRgb(100, 100, 100));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(small));
    // Forty bytes short of its end, the file still has its headers and most likely starts
    // decoding.
    const std::string truncated = Put("cut.jpg", jpeg.toStdString().substr(0, size_t(jpeg.size()) - 40));
    const std::string tiff = Put("cut.tif", "II*\0\x08\0\0\0\x20\0");
    const std::string captured = (dir / "stderr").native();
    // Text still buffered from earlier must go to the real standard error and not into the
    // capture.
    std::fflush(stderr);
    // Codec libraries may write to the descriptor directly, so descriptor 2 itself is redirected;
    // this copy is what restores it.
    const int saved = ::dup(2);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    // The reasons are kept and compared after standard error is restored.
    const std::string jpegReason = Refusal(truncated), tiffReason = Refusal(tiff);
    // Flushed before the switch back, so that buffered text lands in the capture and is noticed.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream f(captured);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "");
    EXPECT_EQ(jpegReason, "the file is truncated");
    EXPECT_NE(tiffReason, "");
}

}  // namespace
