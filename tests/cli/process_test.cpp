// The built glarion tool as a separate process: standard input and output,
// the batch form, the messages of file errors, alpha notes, the time limit,
// progress and names that are not UTF-8.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status;  // exit status, or -signal
    std::string Err;
    double Seconds;
};

// Runs the tool in the folder Cwd with Args; standard input from In and
// standard output to Out ("" for /dev/null).
TRun RunIn(const fs::path& Cwd, const std::vector<std::string>& Args, const std::string& In = "",
           const std::string& Out = "") {
    const fs::path errFile = fs::temp_directory_path() / ("glarion-process-err-" + std::to_string(getpid()));
    std::vector<std::string> copy = Args;
    std::string tool = GLARION_TOOL;
    std::vector<char*> argv{tool.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(In.empty() ? "/dev/null" : In.c_str(), O_RDONLY);
        const int out = open(Out.empty() ? "/dev/null" : Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(Cwd.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream f(errFile, std::ios::binary);
    std::string err{std::istreambuf_iterator<char>(f), {}};
    fs::remove(errFile);
    return {WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status), err, seconds};
}

std::string Read(const fs::path& P) {
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::set<std::string> Names(const fs::path& Dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir)) out.insert(e.path().filename().string());
    return out;
}

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("glarion-process-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A 24 x 16 picture with an alpha ramp: opaque on the left, clear on
        // the right, colours varying in both directions.
        QImage rgba(24, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) rgba.setPixel(x, y, qRgba(x * 10, y * 15, 200, 255 - x * 10));
        rgbaPng = P("rgba.png");
        ASSERT_TRUE(rgba.save(QString::fromStdString(rgbaPng)));
        QImage opaque = rgba.convertToFormat(QImage::Format_RGB32);
        plainPng = P("plain.png");
        ASSERT_TRUE(opaque.save(QString::fromStdString(plainPng)));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string P(const std::string& Name) const { return (dir / Name).string(); }
    TRun Run(const std::vector<std::string>& Args, const std::string& In = "", const std::string& Out = "") const {
        return RunIn(dir, Args, In, Out);
    }
    fs::path dir;
    std::string rgbaPng, plainPng;
};

QImage Load(const std::string& Path) { return QImage(QString::fromStdString(Path)); }

TEST_F(Process, StandardInputAndOutputRoundTrip) {
    // PNG bytes in on standard input, PNG bytes out on standard output, and
    // back through a file: the same pixels as the direct run.
    const TRun there = Run({"--format", "png", "-", "-", "invert"}, plainPng, P("mid.png"));
    ASSERT_EQ(there.Status, 0) << there.Err;
    EXPECT_EQ(there.Err, "");
    EXPECT_EQ(Read(P("mid.png")).substr(1, 3), "PNG");
    const TRun back = Run({"-", P("back.bmp"), "invert"}, P("mid.png"));
    ASSERT_EQ(back.Status, 0) << back.Err;
    ASSERT_EQ(Run({plainPng, P("direct.bmp")}).Status, 0);
    EXPECT_EQ(Read(P("back.bmp")), Read(P("direct.bmp")));
    // "--" ends the options: a file named like an option is a file.
    fs::copy_file(plainPng, P("-x.png"));
    const TRun dashed = Run({"--", "-x.png", "-y.bmp"});
    EXPECT_EQ(dashed.Status, 0) << dashed.Err;
    EXPECT_EQ(Read(P("-y.bmp")), Read(P("direct.bmp")));
    // Standard input that holds no picture is named "-".
    const TRun junk = Run({"-", P("junk.bmp")});
    EXPECT_EQ(junk.Status, 1);
    EXPECT_EQ(junk.Err.rfind("glarion: -: ", 0), 0u) << junk.Err;
}

TEST_F(Process, BatchGoesOnPastABadFileAndNamesIt) {
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::ofstream(P("bad.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n this is no picture";
    ASSERT_EQ(Run({plainPng, P("one.bmp")}).Status, 0);
    const TRun r = Run({"--threads", "3", "--out-dir", out.string(), "--format", "bmp", "invert", "--", P("one.bmp"),
                        P("bad.png"), plainPng, rgbaPng});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_TRUE(Has(r.Err, "glarion: " + P("bad.png") + ": ")) << r.Err;
    EXPECT_TRUE(Has(r.Err, "glarion: 4 files: 3 written, 1 failed in ")) << r.Err;
    EXPECT_EQ(Names(out), (std::set<std::string>{"one.bmp", "plain.bmp", "rgba.bmp"}));
    // Each output is complete: what the single form writes.
    for (const auto& [in, name] : {std::pair{"one.bmp", "one.bmp"}, std::pair{"plain.png", "plain.bmp"}}) {
        ASSERT_EQ(Run({P(in), P("single.bmp"), "invert"}).Status, 0);
        EXPECT_EQ(Read(out / name), Read(P("single.bmp"))) << name;
    }
    // Every file good: exit 0; --quiet leaves out the summary.
    const TRun good = Run({"--quiet", "--out-dir", out.string(), "--", plainPng});
    EXPECT_EQ(good.Status, 0) << good.Err;
    EXPECT_EQ(good.Err, "");
    // Two inputs that would write the same file: refused before any work.
    fs::remove_all(out);
    fs::create_directories(out);
    const TRun clash = Run({"--out-dir", out.string(), "--format", "png", "--", plainPng, P("plain.bmp")});
    EXPECT_EQ(clash.Status, 2);
    EXPECT_TRUE(Has(clash.Err, "would both write " + (out / "plain.png").string())) << clash.Err;
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(Process, FileErrorsSayWhatWentWrong) {
    const std::string fifo = P("fifo.png"), folder = P("folder.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(folder);
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{folder, P("o.bmp")}, folder + ": is a directory.\n"},
        {{fifo, P("o.bmp")}, fifo + ": is not a regular file.\n"},
        {{P("missing.png"), P("o.bmp")}, P("missing.png") + ": no such file.\n"},
        {{plainPng, folder}, folder + ": is a directory.\n"},
        {{plainPng, fifo}, fifo + ": is not a regular file.\n"},
        {{"--max-pixels", "1000", plainPng, P("o.bmp"), "zoomin=8"},
         plainPng + ": zoomin=8 would make 192 × 128 = 24,576 pixels, more than the limit of 1,000 (--max-pixels).\n"},
    };
    for (const auto& c : cases) {
        const TRun r = Run(c.Args);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(r.Err, "glarion: " + c.Message);
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"fifo.png", "folder.png", "plain.png", "rgba.png"}));
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Process, AFullDiskGivesTheSystemsWords) {
    // Standard output on a device that is always full.
    const TRun out = Run({"--format", "bmp", plainPng, "-"}, "", "/dev/full");
    EXPECT_EQ(out.Status, 1);
    EXPECT_EQ(out.Err, "glarion: -: No space left on device.\n");
    // A file on a file system too small for it.
    const fs::path small = dir / "small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    QImage big(200, 200, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(QString::fromStdString(P("big.bmp"))));
    const TRun r = Run({P("big.bmp"), (small / "o.bmp").string()});
    const bool empty = fs::is_empty(small);
    umount(small.c_str());
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "glarion: " + (small / "o.bmp").string() + ": No space left on device.\n");
    EXPECT_TRUE(empty) << "a partial or temporary file was left";
}

TEST_F(Process, AlphaIsKeptInPlaceAndDroppedWithANote) {
    const QImage in = Load(rgbaPng);
    const auto alphaOf = [](const QImage& I, int X, int Y) { return qAlpha(I.pixel(X, Y)); };
    const struct {
        std::string Token, Out;
        bool Kept;
        bool Mirrored;
        std::string Note;  // "" for none
    } cases[] = {
        {"invert", "inv.png", true, false, ""},
        {"median", "med.png", true, false, ""},
        {"flip=horizontal", "flip.png", true, true, ""},
        {"zoomin=2", "zoom.png", false, false,
         "glarion: note: " + rgbaPng + ": the alpha channel is dropped: zoomin=2 resamples the picture.\n"},
        {"mosaic=1", "mosaic.png", false, false, "mosaic=1 resamples the picture."},
        {"invert", "inv.jpg", false, false, "glarion: note: " + P("inv.jpg") + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Token + " -> " + c.Out);
        const TRun r = Run({rgbaPng, P(c.Out), c.Token});
        ASSERT_EQ(r.Status, 0) << r.Err;
        if (c.Note.empty()) {
            EXPECT_EQ(r.Err, "");
        } else {
            EXPECT_TRUE(Has(r.Err, c.Note)) << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one note: " << r.Err;
        }
        if (c.Out.ends_with(".jpg")) {  // no alpha in the format: its signature is enough
            EXPECT_EQ(Read(P(c.Out)).substr(0, 2), "\xff\xd8");
            continue;
        }
        const QImage out = Load(P(c.Out));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.hasAlphaChannel(), c.Kept);
        if (!c.Kept) continue;
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x)
                ASSERT_EQ(alphaOf(out, x, y), alphaOf(in, c.Mirrored ? in.width() - 1 - x : x, y)) << x << "," << y;
    }
    // --quiet: the same run without a word.
    const TRun quiet = Run({"--quiet", rgbaPng, P("q.png"), "zoomin=2"});
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Err, "");
}

TEST_F(Process, TheTimeLimitStopsTheRunAndWritesNothing) {
    // A ramp across 1,500 columns: erosion needs a pass a column to settle.
    QImage ramp(1500, 1000, QImage::Format_RGB32);
    for (int x = 0; x < 1500; ++x)
        for (int y = 0; y < 1000; ++y) ramp.setPixel(x, y, qRgb(x * 255 / 1499, x * 255 / 1499, x * 255 / 1499));
    const std::string in = P("ramp.png");
    ASSERT_TRUE(ramp.save(QString::fromStdString(in)));
    std::vector<std::string> blurs{"--time-limit", "0.3", in, P("o.png")};
    blurs.insert(blurs.end(), 1000, "blur");
    const std::vector<std::vector<std::string>> runs = {
        {"--time-limit", "0.3", in, P("o.png"), "erode=2147483647"},
        blurs,
    };
    for (const auto& args : runs) {
        const TRun r = Run(args);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(r.Err, "glarion: " + in + ": stopped at the time limit of 0.3 s (--time-limit); nothing was written.\n");
        EXPECT_LT(r.Seconds, 10.0) << "stopped late";
        EXPECT_EQ(Names(dir), (std::set<std::string>{"plain.png", "ramp.png", "rgba.png"}));
    }
    // Progress, forced on although standard error is a file, is a line
    // that rewrites itself, cleared before the message that ends the run.
    // One thread: on every core the erosion settles within the limit.
    const TRun shown =
        Run({"--progress", "--threads", "1", "--time-limit", "1.2", in, P("o.png"), "erode=2147483647"});
    EXPECT_EQ(shown.Status, 1);
    EXPECT_TRUE(Has(shown.Err, "\rglarion: " + in + ": erode=2147483647 (1/1): pass ")) << shown.Err.substr(0, 300);
    EXPECT_TRUE(Has(shown.Err, "/2147483647, ")) << shown.Err.substr(0, 300);
    EXPECT_TRUE(Has(shown.Err, "%\r")) << shown.Err.substr(0, 300);
    EXPECT_TRUE(Has(shown.Err, "\rglarion: " + in + ": stopped at the time limit of 1.2 s")) << shown.Err.substr(0, 300);
    // Within the limit the run completes.
    EXPECT_EQ(Run({"--time-limit", "60", plainPng, P("o.png"), "erode=3"}).Status, 0);
}

TEST_F(Process, NamesAreBytes) {
    // Latin-1 names: not UTF-8, so any decoding would change them.
    const std::string in = P("r\xe9s.png"), out = P("\xff\xfe.bmp"), other = P("\xe9.bmp");
    fs::copy_file(plainPng, in);
    ASSERT_EQ(Run({plainPng, other, "invert"}).Status, 0);
    const TRun r = Run({in, out, "alphablend=" + other + ",over,0.5,1"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Names(dir), (std::set<std::string>{"plain.png", "rgba.png", "r\xe9s.png", "\xff\xfe.bmp", "\xe9.bmp"}));
    ASSERT_EQ(Run({plainPng, P("ref.bmp"), "alphablend=" + other + ",over,0.5,1"}).Status, 0);
    EXPECT_EQ(Read(out), Read(P("ref.bmp")));
    // And reported as given.
    const TRun missing = Run({P("n\xe9.png"), out});
    EXPECT_EQ(missing.Err, "glarion: " + P("n\xe9.png") + ": no such file.\n");
}

}  // namespace
