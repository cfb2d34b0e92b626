// The built tool against a hostile caller: closed standard descriptors,
// standard output that cannot be written, standard input that never ends
// or never comes, signals in the middle of a batch, links in the output
// folder, and a batch's memory bound. Each run must end with the tool's own
// status and words, leave no temporary file and lose nothing it had written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"

namespace fs = std::filesystem;
using childtest::RunChild;
using childtest::TResult;
using childtest::TSetup;

namespace {

const std::string kPicture1 = std::string(GLARION_PICTURES) + "/picture1.bmp";
const std::string kPicture2 = std::string(GLARION_PICTURES) + "/picture2.bmp";

std::string Read(const fs::path& P) {
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Two files with the same bytes (told by their sizes otherwise, not dumped).
::testing::AssertionResult Same(const fs::path& A, const fs::path& B) {
    const std::string a = Read(A), b = Read(B);
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << A << " (" << a.size() << " bytes) differs from " << B << " ("
                                         << b.size() << " bytes)";
}

// Under AddressSanitizer the tool runs several times slower and holds freed
// memory back (its quarantine): the bounds on time are scaled, and those on
// memory are the optimised build's alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr double kSlower = kSanitized ? 10 : 1;

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// The temporary files the tool left in Dir.
std::vector<std::string> Temporaries(const fs::path& Dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.path().filename().string().rfind(".glarion-", 0) == 0) found.push_back(e.path().filename().string());
    return found;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("glarion-hostile-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const std::string& Name) const { return (dir / Name).string(); }
    TResult Tool(TSetup S) const {
        S.Cwd = dir;
        return RunChild(S);
    }
    // Runs the tool and expects it to succeed.
    void Make(const std::vector<std::string>& Args) const {
        const TResult r = Tool({Args});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    fs::path dir;
};

TEST_F(Hostile, AClosedStandardDescriptorIsNeverTakenByAFile) {
    // With a descriptor closed, the first file the tool opened took its
    // number: messages went into the picture, or the picture into nowhere.
    Make({kPicture1, P("big.bmp"), "zoomin=4"});
    Make({"--compression", "9", P("big.bmp"), P("ref.png")});
    fs::create_directories(dir / "ref");
    Make({"--out-dir", P("ref"), "--format", "webp", "--", kPicture1, kPicture2});
    const struct {
        int Closed;
        std::vector<std::string> Args;
        int Status;
        std::string Err;  // "" when standard error is closed
    } cases[] = {
        {2, {"--progress", "--compression", "9", P("big.bmp"), P("out.png")}, 0, ""},
        {2, {"--out-dir", P("out"), "--format", "webp", "--", kPicture1, kPicture2}, 0, ""},
        {0, {"--compression", "9", P("big.bmp"), P("out.png")}, 0, ""},
        {1, {"--compression", "9", P("big.bmp"), P("out.png")}, 0, ""},
        // Reading a closed standard input or writing a closed standard
        // output still fails, in the system's words.
        {0, {"-", P("out.png")}, 1, "glarion: -: Bad file descriptor.\n"},
        {1, {"--format", "png", P("big.bmp"), "-"}, 1, "glarion: -: Bad file descriptor.\n"},
        {1, {"--help"}, 1, "glarion: standard output: Bad file descriptor.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("descriptor " + std::to_string(c.Closed) + " closed: " + c.Args.back());
        fs::remove_all(dir / "out");
        fs::remove(dir / "out.png");
        fs::create_directories(dir / "out");
        TSetup s{c.Args};
        s.Closed = c.Closed;
        const TResult r = Tool(s);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        if (c.Closed != 2) {
            EXPECT_EQ(r.Err, c.Err);
        }
        if (c.Status != 0) {
            EXPECT_FALSE(fs::exists(dir / "out.png"));
        } else if (c.Args[0] == "--out-dir") {
            for (const char* name : {"picture1.webp", "picture2.webp"})
                EXPECT_TRUE(Same(dir / "out" / name, dir / "ref" / name));
        } else {
            EXPECT_TRUE(Same(dir / "out.png", dir / "ref.png"));
        }
        EXPECT_TRUE(Temporaries(dir).empty() && Temporaries(dir / "out").empty());
    }
}

TEST_F(Hostile, StandardOutputThatCannotBeWrittenFailsTheRun) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"convert", "rgb=1,2,3"}, {"--help"}, {"--version"}, {"--list-formats"}}) {
        SCOPED_TRACE(args[0]);
        TSetup s{args};
        s.Out = "/dev/full";
        const TResult r = Tool(s);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "glarion: standard output: No space left on device.\n");
    }
}

TEST_F(Hostile, StandardInputIsBoundedInLengthAndInTime) {
    // --max-pixels 1000 bounds the input to 64 MiB and 32 bytes a pixel.
    const std::string tooLarge = "glarion: -: the file is too large.\n";
    const std::string late = "glarion: -: stopped at the time limit of 0.5 s (--time-limit); nothing was written.\n";
    const struct {
        std::string Feed;
        bool Waiting;
        std::vector<std::string> Args;
        std::string Err;
        double Seconds;
        long PeakMiB;
    } cases[] = {
        {"exec head -c 70M /dev/zero", false, {"--max-pixels", "1000", "-", "z.png"}, tooLarge, 5, 160},
        {"exec cat /dev/zero", false, {"--max-pixels", "1000", "-", "z.png"}, tooLarge, 5, 160},
        {"", true, {"--time-limit", "0.5", "-", "z.png"}, late, 3, 64},
        {"exec sleep 30", false, {"--time-limit", "0.5", "-", "z.png"}, late, 3, 64},
        {"exec true", false, {"-", "z.png"}, "glarion: -: the input is empty.\n", 1, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Feed.empty() ? "a pipe nobody writes to" : c.Feed);
        TSetup s{c.Args};
        s.Feed = c.Feed;
        s.Waiting = c.Waiting;
        const TResult r = Tool(s);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_LT(r.Seconds, c.Seconds * kSlower);
        if (!kSanitized) {
            EXPECT_LT(r.PeakKiB, c.PeakMiB * 1024);
        }
        EXPECT_FALSE(fs::exists(dir / "z.png"));
        EXPECT_TRUE(Temporaries(dir).empty());
    }
    // A picture through a pipe is the picture the file gives.
    Make({kPicture1, P("ref.png"), "invert"});
    TSetup piped{{"-", P("piped.png"), "invert"}};
    piped.Feed = "exec cat '" + kPicture1 + "'";
    const TResult r = Tool(piped);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Same(P("piped.png"), P("ref.png")));
}

TEST_F(Hostile, TheTimeLimitStopsKernelsDecodersAndEncoders) {
    Make({kPicture1, P("big.bmp"), "zoomin=16", "emboss=top"});
    Make({kPicture1, P("big.png"), "zoomin=24"});
    ASSERT_EQ(std::system(("convert '" + P("big.bmp") + "' -interlace Plane '" + P("progressive.jpg") + "'").c_str()),
              0);
    // A 245 x 245 kernel on 3840 x 2880 pixels would take hours.
    std::string kernel = "applykernel=245,245,122,122,1,1,0";
    for (int i = 0; i < 245 * 245; ++i) kernel += ",1";
    const struct {
        std::vector<std::string> Args;  // after --time-limit S
        std::string In;
        bool Endless;
    } cases[] = {
        {{P("big.bmp"), P("out.bmp"), kernel}, P("big.bmp"), true},
        {{"--quality", "100", P("big.bmp"), P("out.webp")}, P("big.bmp"), false},
        {{"--compression", "9", P("big.bmp"), P("out.png")}, P("big.bmp"), false},
        {{P("progressive.jpg"), P("out.bmp")}, P("progressive.jpg"), false},
        // Decoding takes nine tenths of this run.
        {{P("big.png"), P("out.bmp"), "zoomout=4"}, P("big.png"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[c.Args.size() - 2].substr(0, 40) + " -> " + c.Args.back().substr(0, 40));
        // The whole run's time, and a limit well inside the step that
        // decodes or encodes (loading the others takes a tenth of it):
        // The quickest of three runs, so that a busy machine makes the
        // limit only looser.
        double whole = c.Endless ? 20 : 1e9;
        for (int run = 0; run < 3 && !c.Endless; ++run) {
            const TResult full = Tool({c.Args});
            ASSERT_EQ(full.Status, 0) << full.Err;
            whole = std::min(whole, full.Seconds);
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().stem() == "out") fs::remove(e.path());
        }
        const double limit = c.Endless ? 1 : whole * 0.3;
        char text[32];
        std::snprintf(text, sizeof text, "%g", limit);
        std::vector<std::string> args{"--time-limit", text};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TResult r = Tool({args});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "glarion: " + c.In + ": stopped at the time limit of " + text +
                             " s (--time-limit); nothing was written.\n");
        EXPECT_LT(r.Seconds, c.Endless ? 5 * kSlower : whole * 0.8) << "the whole run takes " << whole << " s";
        EXPECT_TRUE(Temporaries(dir).empty());
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().stem(), "out") << e.path();
    }
}

// An EXIF block (little-endian TIFF structure) whose two directories hold
// Tags tags each, every one pointing at the same Blob bytes of value.
std::string AmplifiedExif(uint32_t Blob, int Tags) {
    std::string b = "II*";
    b += '\0';
    const auto put16 = [&](uint32_t V) { b += char(V & 0xFF), b += char(V >> 8 & 0xFF); };
    const auto put32 = [&](uint32_t V) { put16(V & 0xFFFF), put16(V >> 16); };
    const uint32_t ifd = 8, size = 2 + 12 * uint32_t(Tags) + 12 + 4, exif = ifd + size, blob = exif + size;
    put32(ifd);
    for (const uint32_t at : {ifd, exif}) {
        put16(uint32_t(Tags) + 1);
        for (int t = 0; t < Tags; ++t) put16(0x1000 + uint32_t(t)), put16(7), put32(Blob), put32(blob);
        // The first directory points at the second as its EXIF directory.
        put16(at == ifd ? 0x8769 : 0x1000 + uint32_t(Tags)), put16(4), put32(1), put32(at == ifd ? exif : 0);
        put32(0);
    }
    b.append(Blob, 'x');
    return b;
}

uint32_t Crc32(const std::string& Bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : Bytes) {
        c ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

std::string Big32(uint32_t V) { return {char(V >> 24), char(V >> 16 & 0xFF), char(V >> 8 & 0xFF), char(V & 0xFF)}; }

// The APP1 segment of an EXIF block, to go after a JPEG's SOI.
std::string App1(const std::string& Exif) {
    const std::string payload = "Exif" + std::string(2, '\0') + Exif;
    return "\xFF\xE1" + Big32(uint32_t(payload.size() + 2)).substr(2) + payload;
}

// The WebP with its EXIF chunk repeated Copies times.
std::string RepeatedExifChunk(const std::string& Webp, int Copies) {
    const auto le32 = [&](size_t At) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4; ++b) v |= uint32_t(uint8_t(Webp[At + b])) << (8 * b);
        return v;
    };
    std::string body;
    for (size_t at = 12; at + 8 <= Webp.size();) {
        const size_t size = 8 + le32(at + 4) + (le32(at + 4) & 1);
        const std::string chunk = Webp.substr(at, size);
        for (int k = 0; k < (chunk.rfind("EXIF", 0) == 0 ? Copies : 1); ++k) body += chunk;
        at += size;
    }
    const auto riff = uint32_t(body.size() + 4);
    return "RIFF" + std::string{char(riff), char(riff >> 8), char(riff >> 16), char(riff >> 24)} + "WEBP" + body;
}

size_t Occurrences(const std::string& Text, const std::string& Part) {
    size_t n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + Part.size())) ++n;
    return n;
}

TEST_F(Hostile, MetadataThatWouldMultiplyIsDroppedBeforeItIsCopied) {
    // A PNG whose eXIf has 2 x 250 tags on one 1 MiB value (500 MiB once
    // copied tag by tag), a JPEG whose APP1 has 2 x 250 on 60 KiB, one
    // whose directories hold more tags than the metadata library reads, and
    // a WebP with 2,000 EXIF chunks of 6 KB (12 MB merged into one block).
    Make({kPicture1, P("small.png"), "zoomout=5"});
    Make({kPicture1, P("small.jpg"), "zoomout=5"});
    std::string png = Read(P("small.png"));
    const std::string chunk = "eXIf" + AmplifiedExif(1 << 20, 250);
    png.insert(33, Big32(uint32_t(chunk.size() - 4)) + chunk + Big32(Crc32(chunk)));  // after IHDR
    std::ofstream(P("amplified.png"), std::ios::binary) << png;
    const std::string jpeg = Read(P("small.jpg"));
    const auto withExif = [&](const std::string& Name, const std::string& Exif) {
        std::ofstream(P(Name), std::ios::binary) << jpeg.substr(0, 2) + App1(Exif) + jpeg.substr(2);  // after SOI
    };
    withExif("amplified.jpg", AmplifiedExif(60 << 10, 250));
    withExif("wide.jpg", AmplifiedExif(8, 300));
    withExif("one.jpg", AmplifiedExif(6000, 1));
    Make({P("one.jpg"), P("one.webp")});
    std::ofstream(P("chunks.webp"), std::ios::binary) << RepeatedExifChunk(Read(P("one.webp")), 2000);
    const struct {
        std::string In, Note;
        size_t Values;  // the times the output holds a run of 4,000 bytes of value
    } cases[] = {
        {"amplified.png", "its EXIF data is dropped: it has tags whose values add up to 500 MiB", 0},
        {"amplified.jpg", "its EXIF, XMP and IPTC data are dropped: the EXIF data has tags whose values", 0},
        {"wide.jpg",
         "its EXIF, XMP and IPTC data are dropped: the EXIF data has a directory of 301 tags, more than the 256 the "
         "metadata library reads.",
         0},
        // The first chunk's two tags, written each with its own value.
        {"chunks.webp", "2000 EXIF chunks; only the first is carried.", 2},
    };
    for (const auto& c : cases)
        for (const std::string out : {"out.png", "out.jpg", "out.tif", "out.webp"}) {
            SCOPED_TRACE(c.In + " -> " + out);
            const TResult r = Tool({{P(c.In), P(out)}});
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_TRUE(Has(r.Err, "glarion: note: " + P(c.In) + ": " + c.Note)) << r.Err;
            EXPECT_LT(r.Seconds, 2 * kSlower);
            if (!kSanitized) {
                EXPECT_LT(r.PeakKiB, 64 * 1024);
            }
            EXPECT_LT(fs::file_size(P(out)), 256u << 10);
            EXPECT_EQ(Occurrences(Read(P(out)), std::string(4000, 'x')), c.Values);
        }
}

TEST_F(Hostile, NotesAndMessagesSayWhatHappened) {
    Make({kPicture1, P("small.png"), "zoomout=5"});
    std::string apng = Read(P("small.png"));
    const std::string actl = "acTL" + Big32(3) + Big32(0);  // three frames, played forever
    apng.insert(33, Big32(8) + actl + Big32(Crc32(actl)));
    std::ofstream(P("animated.png"), std::ios::binary) << apng;
    std::ofstream(P("broken.tif"), std::ios::binary) << std::string("II*\0\x08\0\0\0\x05\0", 10);
    // A TIFF whose first directory is followed by 200,000 empty ones.
    Make({kPicture1, P("one.tif"), "zoomout=5"});
    std::string tiff = Read(P("one.tif"));
    ASSERT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
    const auto le = [&](size_t At, int Bytes) {
        uint32_t v = 0;
        for (int i = 0; i < Bytes; ++i) v |= uint32_t(uint8_t(tiff[At + size_t(i)])) << (8 * i);
        return v;
    };
    const size_t next = le(4, 4) + 2 + 12 * le(le(4, 4), 2);
    if (tiff.size() % 2) tiff += '\0';
    const auto start = uint32_t(tiff.size());
    for (int b = 0; b < 4; ++b) tiff[next + size_t(b)] = char(start >> (8 * b));
    for (uint32_t i = 0; i < 200000; ++i) {
        const uint32_t link = i + 1 < 200000 ? start + 6 * (i + 1) : 0;
        tiff += std::string(2, '\0') + std::string{char(link), char(link >> 8), char(link >> 16), char(link >> 24)};
    }
    std::ofstream(P("pages.tif"), std::ios::binary) << tiff;
    const struct {
        std::string In;
        int Status;
        std::string Err;
    } cases[] = {
        {"animated.png", 0, "glarion: note: " + P("animated.png") + ": 3 frames; only the first is processed.\n"},
        {"pages.tif", 0,
         "glarion: note: " + P("pages.tif") + ": 200001 pages; only the first is processed.\n"
         "glarion: note: " + P("out.bmp") + ": BMP cannot hold EXIF data; dropped.\n"},
        // libtiff's messages without the name it was given for the file.
        {"broken.tif", 1,
         "glarion: " + P("broken.tif") + ": the picture cannot be decoded (TIFFFetchDirectory: Can not read TIFF "
                                         "directory).\n"},
    };
    for (const auto& c : cases) {
        const TResult r = Tool({{P(c.In), P("out.bmp")}});
        EXPECT_EQ(r.Status, c.Status) << c.In;
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_LT(r.Seconds, kSlower) << c.In;
    }
}

// Pictures large enough that writing each as PNG at level 9 takes a while,
// each a little different.
std::vector<std::string> LargePictures(const fs::path& Dir, int Count) {
    std::vector<std::string> made;
    fs::create_directories(Dir);
    for (int i = 0; i < Count; ++i) {
        const std::string n = std::to_string(i);
        made.push_back((Dir / ("p" + n + ".bmp")).string());
        const TResult r = RunChild({{kPicture1, made.back(), "zoomin=12", "emboss=top", std::string("add=").append(n)}});
        EXPECT_EQ(r.Status, 0) << r.Err;
    }
    return made;
}

TEST_F(Hostile, SignalsRemoveTheTemporariesAndKeepWhatWasWritten) {
    const std::vector<std::string> inputs = LargePictures(dir / "in", 6);
    const fs::path out = dir / "out";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> args{"--threads", "2", "--compression", "9", "--out-dir", out.string(),
                                      "--format", "png", "--"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        TSetup s{args};
        s.Signal = signal;
        // Once one output is complete and another is being written.
        s.When = [&] { return fs::exists(out / "p0.png") && !Temporaries(out).empty(); };
        const TResult r = Tool(s);
        ASSERT_TRUE(r.Signalled) << "the batch ended before the signal: " << r.Err;
        EXPECT_EQ(r.Status, -signal) << r.Err;
        EXPECT_TRUE(Temporaries(out).empty());
        // Every output that is there holds its whole picture.
        for (const auto& e : fs::directory_iterator(out)) {
            const std::string name = e.path().stem().string();
            Make({e.path().string(), P("back.bmp")});
            EXPECT_TRUE(Same(P("back.bmp"), dir / "in" / (name + ".bmp")));
        }
    }
    // One file, ended while it is written.
    TSetup single{{"--compression", "9", inputs[0], P("one.png")}};
    single.Signal = SIGTERM;
    single.When = [&] { return !Temporaries(dir).empty(); };
    const TResult r = Tool(single);
    ASSERT_TRUE(r.Signalled);
    EXPECT_EQ(r.Status, -SIGTERM);
    EXPECT_TRUE(Temporaries(dir).empty());
    EXPECT_FALSE(fs::exists(P("one.png")));
}

TEST_F(Hostile, TheBatchNeverWritesThroughALinkOutOfItsFolder) {
    const fs::path out = dir / "out", in = dir / "in";
    fs::create_directories(out);
    fs::create_directories(in);
    fs::copy_file(kPicture1, in / "big.bmp");
    fs::copy_file(kPicture2, in / "small.bmp");
    // Two outputs that are one file: refused before any work.
    Make({kPicture2, (out / "big.bmp").string()});
    const std::string before = Read(out / "big.bmp");
    fs::create_symlink("big.bmp", out / "small.bmp");
    TResult r = Tool({{"--out-dir", out.string(), "--", (in / "big.bmp").string(), (in / "small.bmp").string()}});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(Has(r.Err, "would both write one file (" + (out / "big.bmp").string() + " and " +
                               (out / "small.bmp").string() + " are the same file).\n"))
        << r.Err;
    EXPECT_TRUE(Read(out / "big.bmp") == before);
    EXPECT_TRUE(fs::is_symlink(out / "small.bmp"));
    fs::remove(out / "small.bmp");
    // An output that is another input: refused too.
    fs::create_symlink(in / "small.bmp", out / "big.bmp.tmp");
    fs::rename(out / "big.bmp.tmp", out / "big.bmp");
    r = Tool({{"--out-dir", out.string(), "--", (in / "big.bmp").string(), (in / "small.bmp").string()}});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(Has(r.Err, ", which is the input " + (in / "small.bmp").string() + ".\n")) << r.Err;
    EXPECT_TRUE(Same(in / "small.bmp", kPicture2));
    fs::remove(out / "big.bmp");
    // A link to a file outside the folder: that file fails, untouched, and
    // the others are written.
    std::ofstream(dir / "victim.bmp") << "outside";
    fs::create_symlink(dir / "victim.bmp", out / "big.bmp");
    r = Tool({{"--out-dir", out.string(), "--", (in / "big.bmp").string(), (in / "small.bmp").string()}});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Has(r.Err, "glarion: " + (out / "big.bmp").string() + ": is a link to a file outside " +
                               out.string() + "; it is left as it is.\n"))
        << r.Err;
    EXPECT_TRUE(Has(r.Err, "2 files: 1 written, 1 failed")) << r.Err;
    EXPECT_EQ(Read(dir / "victim.bmp"), "outside");
    EXPECT_TRUE(fs::is_symlink(out / "big.bmp"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "small.bmp")));
}

TEST_F(Hostile, TheMemoryBudgetBoundsThePicturesAtWork) {
    const std::vector<std::string> inputs = LargePictures(dir / "in", 6);
    const TResult one = Tool({{inputs[0], P("one.webp"), "blur"}});
    ASSERT_EQ(one.Status, 0) << one.Err;
    fs::create_directories(dir / "out");
    // A budget smaller than one picture: one at a time, whatever the threads.
    std::vector<std::string> args{"--threads", "6", "--memory", "1M", "--out-dir", P("out"), "--", };
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.begin() + 6, {"--format", "webp", "blur"});
    const TResult batch = Tool({args});
    EXPECT_EQ(batch.Status, 0) << batch.Err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 6);
    if (!kSanitized) {
        EXPECT_LT(batch.PeakKiB, one.PeakKiB * 5 / 4) << "one picture alone needs " << one.PeakKiB << " KiB";
    }
    // Sizes the option refuses.
    for (const std::string bad : {"12", "0.5M", "1Q", "G", "-1G"}) {
        const TResult r = Tool({{"--memory", bad, "--out-dir", P("out"), "--", inputs[0]}});
        EXPECT_EQ(r.Status, 2) << bad;
        EXPECT_TRUE(Has(r.Err, "--memory " + bad + ": expected a size such as 512M or 2G, at least 1M.")) << r.Err;
    }
}

}  // namespace
