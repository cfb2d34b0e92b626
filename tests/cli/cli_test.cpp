/*
 * Checks the glarion command line from its words to its exit status, its messages and the bytes it
 * writes. Most tests hand a word list to Tool and look at the Result: 2 for a command line that
 * makes no sense, 1 for a well-formed one that cannot be carried out, 0 for success. Expected
 * pictures come from the same operations called on TGlarion, or from another run of the tool. The
 * progress text and the memory estimate are tested by calling the cli functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include "budget.h"
#include "report.h"
#include "tokens.h"
#include "tool.h"
#include <glarion/version.h>

#include "tool_fixture.h"

namespace fs = std::filesystem;
using namespace tooltest;

namespace {

// Adds nothing to ToolDir; TEST_F takes the suite name from the class, which keeps these tests
// together under Cli.
class Cli : public ToolDir {};

}  // namespace

// Each row is a command line refused for its words alone. No in.bmp is created here, yet the
// status must be 2 and not the 1 of a missing file, so a wrong word has to win over a missing
// input.
TEST_F(Cli, UsageErrorsExitTwoAndNameTheToken) {
    const struct {
        std::vector<std::string> args;
        // Looked for anywhere in standard error. Rows that start with the tool's name and end in a
        // newline pin down a whole line; the others fix only the telling part.
        std::string message;
    } cases[] = {
        {{}, "expected IN OUT"},
        {{"in.bmp"}, "expected IN OUT"},
        {{"in.bmp", "out.bmp", "add=5x"}, "glarion: add=5x: '5x' is not an integer from -32768 to 32767.\n"},
        {{"in.bmp", "out.bmp", "add=32768"}, "'32768' is not an integer"},
        {{"in.bmp", "out.bmp", "add"}, "glarion: add: expected 1 argument, got 0.\n"},
        {{"in.bmp", "out.bmp", "add=1,2"}, "expected 1 argument, got 2"},
        {{"in.bmp", "out.bmp", "logicaland=256"}, "'256' is not an integer from 0 to 255"},
        {{"in.bmp", "out.bmp", "shiftleft=-1"}, "'-1' is not an integer from 0 to 255"},
        {{"in.bmp", "out.bmp", "multiply="}, "'' is not a number"},
        {{"in.bmp", "out.bmp", "multiply=1e39"}, "out of range"},
        {{"in.bmp", "out.bmp", "subtract=1,backwards"}, "'backwards' is not one of reverse"},
        {{"in.bmp", "out.bmp", "invert=1"}, "expected 0 arguments, got 1"},
        // An unknown name points at the closest known one, when one is close.
        {{"in.bmp", "out.bmp", "frobnicate"}, "glarion: frobnicate: no such operation.\n"},
        {{"in.bmp", "out.bmp", "sobell=vertical"}, "sobell=vertical: no such operation; did you mean `sobel`?\n"},
        {{"in.bmp", "out.bmp", "Blur"}, "did you mean `blur`?"},
        {{"in.bmp", "out.bmp", "eorde=1"}, "did you mean `erode`?"},
        {{"in.bmp", "out.bmp", "zoom=2"}, "did you mean `zoomin`?"},
        {{"in.bmp", "out.bmp", "--quality", "80"}, "--quality: options go before IN OUT"},
        {{"--max-pixels", "0", "in.bmp", "out.bmp"}, "'0' is not an integer"},
        {{"--bogus", "in.bmp", "out.bmp"}, "glarion: --bogus: no such option.\n"},
        // Options, too, point at the closest known one.
        {{"--qualty", "80", "in.bmp", "out.jpg"}, "glarion: --qualty: no such option; did you mean `--quality`?\n"},
        {{"--threds=2", "in.bmp", "out.png"}, "--threds=2: no such option; did you mean `--threads`?"},
        {{"--Progres", "in.bmp", "out.png"}, "did you mean `--progress`?"},
        {{"--list", "in.bmp", "out.png"}, "did you mean `--list-formats`?"},
        {{"--quality", "101", "in.bmp", "out.jpg"}, "--quality 101: '101' is not an integer from 0 to 100."},
        {{"--compression=10", "in.bmp", "out.png"}, "'10' is not an integer from 0 to 9."},
        {{"--threads", "0", "in.bmp", "out.png"}, "'0' is not an integer from 1 to 1024."},
        {{"--time-limit", "0", "in.bmp", "out.png"}, "--time-limit 0: expected seconds above 0"},
        {{"--time-limit", "-1", "in.bmp", "out.png"}, "expected seconds above 0"},
        {{"--format", "xyz", "in.bmp", "out"}, "--format xyz: this installation cannot write 'xyz'"},
        {{"--quiet=1", "in.bmp", "out.bmp"}, "--quiet=1: this option takes no value."},
        {{"in.bmp", "-"}, "-: writing standard output needs --format EXT."},
        {{"--out-dir", "d", "invert", "a.png"}, "expected TOKEN... -- IN..."},
        {{"--out-dir", "d", "invert", "--"}, "no input files"},
        {{"--out-dir", "d", "--", "-"}, "the batch form reads files, not standard input"},
        {{"--out-dir", "d", "--", "a/x.png", "b/x.png"}, "a/x.png and b/x.png would both write d/x.png."},
        {{"--out-dir", "d", "--format", "png", "--", "x.jpg", "x.bmp"}, "x.jpg and x.bmp would both write d/x.png."},
    };
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A backward search from position 0 can match only at 0, which makes this a starts-with
        // test.
        EXPECT_EQ(r.err.rfind("glarion: ", 0), 0u) << r.err;
        // One pointer to the help, on the last line.
        const std::string help = "'glarion --help'";
        // The first and the last occurrence coincide when there is just one. Both would also be
        // npos if the text were absent, which the next check rules out.
        EXPECT_EQ(r.err.find(help), r.err.rfind(help)) << r.err;
        // The newline in front requires the hint to stand on a line of its own, after the message.
        EXPECT_TRUE(r.err.ends_with("\nTry 'glarion --help'.\n")) << r.err;
    }
}

TEST(CliProgress, ATokenOfSeveralPassesShowsThePassAtWork) {
    const struct {
        std::string token;
        // Passes count from 1, with 0 for none begun; done of rows is the share of the current
        // pass. For opening=5 the total is 5 + 5 = 10, and 5 of 10 rows in pass 7 gives "pass
        // 7/10, 50%". With rows at 0 the share must come out as 0% without a division by it.
        int32_t pass, done, rows;
        std::string shown;
    } cases[] = {
        {"blur", 1, 41, 100, " 41%"},
        {"erode=30", 3, 41, 100, ": pass 3/30, 41%"},
        {"dilate=2", 2, 0, 7, ": pass 2/2, 0%"},
        // Before the first pass has begun, the first is at work.
        {"erode=30", 0, 0, 0, ": pass 1/30, 0%"},
        // Opening and closing run the count twice: erosions, then dilations.
        {"opening=5", 7, 5, 10, ": pass 7/10, 50%"},
        {"closing=1", 2, 10, 10, ": pass 2/2, 100%"},
        {"motionblur=topleft,4", 2, 1, 4, ": pass 2/4, 25%"},
        // One pass asked for is a share alone; passes the arguments do not
        // count are numbered without a total.
        {"erode=1", 1, 1, 2, " 50%"},
        {"erode=0", 0, 0, 0, " 0%"},
        {"zoomin=3", 2, 3, 4, ": pass 2, 75%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::PassProgress(c.token, c.pass, c.done, c.rows), c.shown) << c.token << " pass " << c.pass;
}

// The help is compared with the live operation table, so an operation added there without a line
// in the help fails here.
TEST_F(Cli, HelpFitsEightyColumnsAndListsEveryToken) {
    const Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    std::istringstream lines(help.out);
    // Lines are checked one at a time, and a failure prints the line that is too wide.
    for (std::string line; std::getline(lines, line);) {
        // Columns are characters: continuation bytes of UTF-8 take none.
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
    }
    // Both searches include the layout: two spaces before a token's usage, and a family name as a
    // heading that ends its line with a colon.
    for (const auto& op : glarion::Operations()) {
        const std::string usage = glarion::Usage(op);
        EXPECT_NE(help.out.find("  " + usage), std::string::npos) << usage;
        EXPECT_NE(help.out.find(std::string(" ").append(op.Family).append(":\n")), std::string::npos) << op.Family;
    }
    for (const char* part : {"Usage: glarion", " Point operations:\n", " Morphology:\n", "--max-pixels N",
                             "--time-limit S", "(default 90)", "Exit status: 0", "Examples:\n"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Options may come in any order before the words; -h is --help.
    EXPECT_EQ(Tool({"--quiet", "-h"}).out, help.out);
    // Compared whole, so nothing else may go to standard output with the version.
    EXPECT_EQ(Tool({"--version"}).out, "glarion " GLARION_VERSION_STRING "\n");
    const Result formats = Tool({"--list-formats"});
    EXPECT_EQ(formats.status, 0);
    // The newline in front ties the match to the start of a line, and the spaces fix the column
    // widths of the table.
    EXPECT_NE(formats.out.find("\npng        yes    yes\n"), std::string::npos) << formats.out;
}

// The README's table of tokens names every token of the operation table,
// with its arguments where it takes any.
TEST_F(Cli, ReadmeListsEveryToken) {
    // The README is found relative to the pictures folder, one level up; moving either breaks this
    // path.
    std::ifstream in(std::string(GLARION_PICTURES) + "/../README.md");
    ASSERT_TRUE(in);
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t table = readme.find("| token | does |");
    ASSERT_NE(table, std::string::npos);
    // The table ends at the first blank line. If none follows, find gives npos and substr stops at
    // the end of the text, so a table at the very end works too.
    const std::string tokens = readme.substr(table, readme.find("\n\n", table) - table);
    for (const auto& op : glarion::Operations()) {
        std::string name(1, '`');
        // The name is searched with its opening backtick and with what must follow it: a closing
        // backtick for a token without arguments, an equals sign for one with them. A longer name
        // that merely contains this one therefore cannot match.
        name.append(glarion::TokenName(op)).push_back(op.Arguments.empty() ? '`' : '=');
        EXPECT_NE(tokens.find(name), std::string::npos) << name;
    }
}

TEST_F(Cli, AppliesTokensInOrderAndWritesTheWorkBufferBytes) {
    const std::string out = Path("out.bmp");
    const Result r = Tool({kPicture1, out, "invert", "add=10", "multiply=0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same chain through the component directly.
    platform::TBitmap in;
    // The same input and the same three steps in the order of the tokens; the comparison below
    // holds only while both chains stay alike.
    imagefile::LoadBitmapFromFile(kPicture1, in);
    glarion::TGlarion g(nullptr);
    g.SetBitmap(&in);
    g.Invert();
    g.Add(10);
    g.Multiply(0.5f);
    const std::string file = ReadFile(out);
    // 54 bytes of BMP headers (14 + 40), then 240 × 180 pixels of 3 bytes = 129600. A row is 720
    // bytes, already a multiple of 4, so no padding is added.
    ASSERT_EQ(file.size(), 54u + 129600u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // The pixel data must equal the work buffer byte for byte, which includes the order of rows
    // and of channels.
    EXPECT_EQ(0, std::memcmp(file.data() + 54, g.Buffer(), 129600));
}

// Compares the tool's first output with a second one made from it, not with the stored picture,
// whose file may be laid out differently.
TEST_F(Cli, BmpRoundTripIsByteExact) {
    const std::string a = Path("a.bmp"), b = Path("b.bmp");
    ASSERT_EQ(Tool({kPicture1, a}).status, 0);
    ASSERT_EQ(Tool({a, b}).status, 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
}

// The way through PNG and the direct way must end in the same BMP file.
TEST_F(Cli, PngInAndOut) {
    const std::string png = Path("p.png"), back = Path("back.bmp"), direct = Path("direct.bmp");
    ASSERT_EQ(Tool({kPicture1, png, "invert"}).status, 0);
    ASSERT_EQ(Tool({png, back}).status, 0);
    ASSERT_EQ(Tool({kPicture1, direct, "invert"}).status, 0);
    EXPECT_EQ(ReadFile(back), ReadFile(direct));  // PNG is lossless
}

TEST_F(Cli, FailuresExitOneAndNeverTouchOut) {
    // Holds known text before the tool runs, so that a run which fails after opening its output
    // would show as a changed file.
    const std::string out = Path("out.bmp");
    { std::ofstream(out) << "precious"; }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{Path("missing.bmp"), out, "invert"}, "glarion: " + Path("missing.bmp") + ": no such file.\n"},
        {{kPicture1, Path("nodir/x.bmp"), "invert"}, "glarion: " + Path("nodir/x.bmp") + ": No such file or directory.\n"},
        {{kPicture1, Path("x.unknownformat"), "invert"}, "glarion: " + Path("x.unknownformat") + ": unknown picture format '.unknownformat'"},
        {{kPicture1, Path("noextension"), "invert"}, "the name has no extension to give the format; use --format EXT."},
        {{"--max-pixels", "1000", kPicture1, out, "invert"}, "more than the limit of 1000"},
    };
    // Status 1 sets these apart from usage errors: the words are well formed, but a file, its
    // format or its size stops the work. The limit of 1000, for one, is below the 43200 pixels of
    // the picture.
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Read once after all the rows; a single failing run that wrote to the file would be enough to
    // change it.
    EXPECT_EQ(ReadFile(out), "precious");
    EXPECT_FALSE(fs::exists(Path("nodir")));
    // Nothing but the precious file was left behind (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The folder of the batch form: missing, or a file. A stale errno left by
// an earlier call must not turn "is not a folder" into "no such folder".
TEST_F(Cli, BatchFolderMissingOrAFile) {
    const std::string file = Path("file.bmp");
    // The temporary stream is destroyed at the end of the statement, so the file is complete
    // before the tool looks at it.
    std::ofstream(file) << "x";
    const struct {
        std::string dir;
        const char* message;
    } cases[] = {{Path("none"), ": no such folder."}, {file, ": is not a folder."}};
    for (const auto& c : cases) {
        errno = ENOENT;
        // The input exists and the token is valid, which leaves the folder as the only reason to
        // fail.
        const Result r = Tool({"--out-dir", c.dir, "invert", "--", kPicture1});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.dir + c.message), std::string::npos) << r.err;
    }
}

// The memory a picture is expected to need follows the sizes its tokens
// make, up to the pixel limit, at the bytes a pixel of the output's
// encoder: WebP's, by name or by --format, above the others'.
TEST_F(Cli, PictureCostFollowsTheEnlargements) {
    const int64_t perPixel = cli::BytesPerPixel("out.bmp", "");
    // The extension is matched without regard to case.
    EXPECT_GT(cli::BytesPerPixel("dir/out.WebP", ""), perPixel);
    // A format given by name overrides the extension of the output.
    EXPECT_EQ(cli::BytesPerPixel("out.bmp", "webp"), cli::BytesPerPixel("out.webp", ""));
    // Only the last part of the path counts; a dot in a folder name is no extension.
    EXPECT_EQ(cli::BytesPerPixel("dir.webp/out", ""), perPixel);
    // Dividing by the bytes a pixel takes turns the cost back into pixels, so the expectations
    // below do not depend on that figure.
    const auto cost = [perPixel](std::vector<std::string> Tokens, int64_t MaxPixels) {
        std::vector<cli::TParsedToken> parsed;
        for (const auto& t : Tokens) parsed.push_back(cli::ParseToken(t));
        return cli::PictureCost(kPicture1, "out.bmp", "", parsed, MaxPixels) / perPixel;  // pixels
    };
    // The size of the first picture, 43200 pixels, and a limit of 2^40 that the ordinary rows stay
    // far below.
    constexpr int64_t pixels = 240 * 180, unlimited = int64_t{1} << 40;
    // A reduction does not lower the estimate, since the picture is still held at its full size
    // first.
    EXPECT_EQ(cost({"invert", "zoomout=2"}, unlimited), pixels);
    // A factor of 0 counts as no enlargement and must not bring the product to 0.
    EXPECT_EQ(cost({"zoomin=0"}, unlimited), pixels);
    // Factors multiply in both directions: 2 × 2 × 3 × 3 = 36, and median in between changes
    // nothing.
    EXPECT_EQ(cost({"zoomin=2", "median", "zoomin=3"}, unlimited), pixels * 36);
    // The full product would be 36 times the picture; the limit cuts it to 10 times.
    EXPECT_EQ(cost({"zoomin=2", "zoomin=3"}, pixels * 10), pixels * 10);
    // One such factor already gives about 2 × 10^23 pixels, beyond 64 bits, so the estimate must
    // stop at the limit and not wrap around.
    EXPECT_EQ(cost({"zoomin=2147483647", "zoomin=2147483647"}, unlimited), unlimited);
}

TEST_F(Cli, InAndOutMayBeTheSameFile) {
    const std::string f = Path("same.bmp");
    ASSERT_EQ(Tool({kPicture1, f}).status, 0);
    // Taken from the tool's own output, so that the later runs are compared with a file of the
    // same layout.
    const std::string before = ReadFile(f);
    // Inverting twice restores the picture, provided each run has read its input before replacing
    // it.
    ASSERT_EQ(Tool({f, f, "invert"}).status, 0);
    ASSERT_EQ(Tool({f, f, "invert"}).status, 0);
    EXPECT_EQ(ReadFile(f), before);
}
