// The glarion tool as a separate process on bad input: it must end with its
// own exit status (never by a signal), say what went wrong, and leave the
// output folder exactly as it was: an existing OUT untouched, no partial or
// temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRun {
    bool Signalled;
    int Status;  // the exit status, or the signal number
    std::string Err;
};

// Runs the tool with Args, standard error captured in ErrFile.
TRun RunTool(const std::vector<std::string>& Args, const fs::path& ErrFile) {
    std::vector<char*> argv;
    std::string tool = GLARION_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copy = Args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream f(ErrFile);
    std::string err{std::istreambuf_iterator<char>(f), {}};
    fs::remove(ErrFile);
    if (WIFSIGNALED(status)) return {true, WTERMSIG(status), err};
    return {false, WEXITSTATUS(status), err};
}

void Write(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
}

std::string Read(const fs::path& P) {
    std::ifstream f(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The names in a folder and the bytes of each file in it.
std::set<std::pair<std::string, std::string>> Listing(const fs::path& Dir) {
    std::set<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::directory_iterator(Dir))
        out.insert({e.path().filename().string(), e.is_regular_file() ? Read(e.path()) : "<dir>"});
    return out;
}

std::string LE32(uint32_t V) {
    return {char(V), char(V >> 8), char(V >> 16), char(V >> 24)};
}

// A BMP file header and info header declaring Width x Height 24-bit pixels,
// followed by Pixels bytes.
std::string BmpHeader(int32_t Width, int32_t Height, size_t Pixels) {
    const size_t stride = (static_cast<size_t>(Width) * 3 + 3) / 4 * 4;
    std::string h = "BM" + LE32(uint32_t(54 + stride * size_t(Height))) + LE32(0) + LE32(54);
    h += LE32(40) + LE32(uint32_t(Width)) + LE32(uint32_t(Height)) + std::string{1, 0, 24, 0} + LE32(0) +
         LE32(0) + LE32(2835) + LE32(2835) + LE32(0) + LE32(0);
    return h + std::string(Pixels, '\x40');
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("glarion-reliability-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "out");
        good = dir / "good.bmp";
        Write(good, BmpHeader(3, 2, 24));
        errFile = dir / "stderr";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir / "out", fs::perms::owner_all, ec);
        fs::remove_all(dir);
    }
    fs::path dir, good, errFile;
};

TEST_F(Tool, BadInputEndsWithAnErrorAndLeavesTheOutputFolderAlone) {
    Write(dir / "garbage.bmp", std::string("BM\x01\x02 this is not a picture at all", 32));
    Write(dir / "truncated.bmp", BmpHeader(64, 64, 100));
    Write(dir / "bomb.bmp", BmpHeader(100000, 100000, 0));
    Write(dir / "empty.png", "");
    Write(dir / "notes.txt", "plain text");
    const fs::path out = dir / "out" / "result.bmp";
    const std::string keep = "the previous result";
    const struct {
        std::string Why;
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    } cases[] = {
        {"corrupt input", {(dir / "garbage.bmp").string(), out.string()}, 1, "garbage.bmp: "},
        {"truncated input", {(dir / "truncated.bmp").string(), out.string(), "invert"}, 1, "truncated"},
        {"a bomb's header", {(dir / "bomb.bmp").string(), out.string()}, 1, "100000 x 100000 pixels"},
        {"an empty file", {(dir / "empty.png").string(), out.string()}, 1, "empty.png: "},
        {"not a picture", {(dir / "notes.txt").string(), out.string()}, 1, "not a picture"},
        {"a folder as input", {dir.string(), out.string()}, 1, dir.string() + ": is a directory."},
        {"a missing input", {(dir / "missing.bmp").string(), out.string()}, 1, "no such file"},
        {"over the pixel limit", {"--max-pixels", "5", good.string(), out.string()}, 1, "more than the limit of 5"},
        {"an unknown format", {good.string(), (dir / "out" / "result.xyz").string()}, 1, "unknown picture format"},
        {"a missing folder", {good.string(), (dir / "out" / "no" / "result.bmp").string()}, 1,
         "result.bmp: No such file or directory."},
        {"a file as folder", {good.string(), (out.string() + "/result.bmp")}, 1, "result.bmp: Not a directory."},
        {"a folder as output", {good.string(), (dir / "out").string() + "/"}, 1, "out/: is a directory."},
        {"a bad token", {good.string(), out.string(), "invert", "add=99999"}, 2, "glarion: add=99999: "},
        {"a zoom beyond every limit", {good.string(), out.string(), "invert", "zoomin=2147483647"}, 1,
         "zoomin=2147483647 would make 6,442,450,941 × 4,294,967,294 = "},
        // 3 x 2 loads under a limit of 20 pixels; enlarged 3 times it is 54.
        {"a zoom over --max-pixels", {"--max-pixels", "20", good.string(), out.string(), "zoomin=3"}, 1,
         "good.bmp: zoomin=3 would make 9 × 6 = 54 pixels, more than the limit of 20 (--max-pixels).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        Write(out, keep);
        const auto before = Listing(dir / "out");
        const TRun r = RunTool(c.Args, errFile);
        EXPECT_FALSE(r.Signalled) << "killed by signal " << r.Status;
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_EQ(r.Err.rfind("glarion: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_TRUE(Listing(dir / "out") == before) << "the output folder changed";
    }
}

TEST_F(Tool, AnUnwritableFolderIsAnErrorWithoutAPartialFile) {
    // Permissions do not hold back the superuser; a folder of the process
    // file system refuses every new file whoever asks.
    const bool root = geteuid() == 0;
    const fs::path folder = root ? fs::path("/proc") : dir / "out";
    std::set<std::pair<std::string, std::string>> before;
    if (!root) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        before = Listing(folder);
    }
    const TRun r = RunTool({good.string(), (folder / "result.bmp").string(), "invert"}, errFile);
    EXPECT_FALSE(r.Signalled);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("glarion: " + (folder / "result.bmp").string() + ": ", 0), 0u) << r.Err;
    EXPECT_FALSE(fs::exists(folder / "result.bmp"));
    if (!root) {
        EXPECT_TRUE(Listing(folder) == before);
    }
}

TEST_F(Tool, ASuccessfulRunReplacesTheOutputAndLeavesNothingElse) {
    // The counterpart of the failures above: the same folder gets exactly
    // the one new file.
    const fs::path out = dir / "out" / "result.bmp";
    Write(out, "old");
    const TRun r = RunTool({good.string(), out.string(), "invert"}, errFile);
    ASSERT_FALSE(r.Signalled);
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto listing = Listing(dir / "out");
    ASSERT_EQ(listing.size(), 1u);
    const std::string result = Read(out);
    ASSERT_EQ(result.size(), 54u + 12u * 2u);
    // 0x40 inverted, the row padding 0.
    EXPECT_EQ(result.substr(54, 10), std::string(9, '\xbf') + '\0');
}

}  // namespace

namespace {

TEST_F(Tool, AChainThatFailsHalfWayLeavesTheOutputAlone) {
    // zoomout=9 empties a 3 x 2 picture; the invert after it has no picture
    // to work on. The first token's success must not reach OUT.
    const fs::path out = dir / "out" / "result.bmp";
    Write(out, "the previous result");
    const auto before = Listing(dir / "out");
    const TRun r = RunTool({good.string(), out.string(), "invert", "zoomout=9", "invert"}, errFile);
    EXPECT_FALSE(r.Signalled);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err, "glarion: " + good.string() + ": invert: No bitmap loaded.\n");
    EXPECT_TRUE(Listing(dir / "out") == before);
}

}  // namespace
