// The built tool against a hostile caller: closed standard descriptors,
// standard output that cannot be written, standard input that never ends
// or never comes, signals in the middle of a batch, links in the output
// folder, and a batch's memory bound. Each run must end with the tool's own
// status and words, leave no temporary file and lose nothing it had written.
#include <gtest/gtest.h>

#include <sys/stat.h>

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
        EXPECT_LT(r.Seconds, c.Seconds);
        EXPECT_LT(r.PeakKiB, c.PeakMiB * 1024);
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
    EXPECT_LT(batch.PeakKiB, one.PeakKiB * 5 / 4) << "one picture alone needs " << one.PeakKiB << " KiB";
    // Sizes the option refuses.
    for (const std::string bad : {"12", "0.5M", "1Q", "G", "-1G"}) {
        const TResult r = Tool({{"--memory", bad, "--out-dir", P("out"), "--", inputs[0]}});
        EXPECT_EQ(r.Status, 2) << bad;
        EXPECT_TRUE(Has(r.Err, "--memory " + bad + ": expected a size such as 512M or 2G, at least 1M.")) << r.Err;
    }
}

}  // namespace
