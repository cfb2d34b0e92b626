#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glarion/glarion.h>
#include <glarion/qt/imagefile.h>
#include "tool.h"
#include <glarion/version.h>

#include "tool_fixture.h"

namespace fs = std::filesystem;
using namespace tooltest;

namespace {

class Cli : public ToolDir {};

}  // namespace

TEST_F(Cli, UsageErrorsExitTwoAndNameTheToken) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "expected IN OUT"},
        {{"in.bmp"}, "expected IN OUT"},
        {{"in.bmp", "out.bmp", "add=5x"}, "bad token 'add=5x': '5x' is not an integer from -32768 to 32767"},
        {{"in.bmp", "out.bmp", "add=32768"}, "'32768' is not an integer"},
        {{"in.bmp", "out.bmp", "add"}, "bad token 'add': expected 1 argument, got 0"},
        {{"in.bmp", "out.bmp", "add=1,2"}, "expected 1 argument, got 2"},
        {{"in.bmp", "out.bmp", "logicaland=256"}, "'256' is not an integer from 0 to 255"},
        {{"in.bmp", "out.bmp", "shiftleft=-1"}, "'-1' is not an integer from 0 to 255"},
        {{"in.bmp", "out.bmp", "multiply="}, "'' is not a number"},
        {{"in.bmp", "out.bmp", "multiply=1e39"}, "out of range"},
        {{"in.bmp", "out.bmp", "subtract=1,backwards"}, "'backwards' is not one of reverse"},
        {{"in.bmp", "out.bmp", "invert=1"}, "expected 0 arguments, got 1"},
        {{"in.bmp", "out.bmp", "frobnicate"}, "unknown operation 'frobnicate'"},
        {{"--max-pixels", "0", "in.bmp", "out.bmp"}, "'0' is not an integer"},
        {{"--bogus", "in.bmp", "out.bmp"}, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("glarion: ", 0), 0u) << r.err;
    }
}

TEST_F(Cli, HelpListsEveryTokenAndVersionPrints) {
    const Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* usage : {"invert", "square", "add=V", "subtract=V[,reverse]", "multiply=F", "logicaland=M",
                              "logicalor=M", "logicalxor=M", "shiftleft=N", "shiftright=N", "--max-pixels N"})
        EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
    EXPECT_EQ(Tool({"--version"}).out, "glarion " GLARION_VERSION_STRING "\n");
}

TEST_F(Cli, AppliesTokensInOrderAndWritesTheWorkBufferBytes) {
    const std::string out = Path("out.bmp");
    const Result r = Tool({kPicture1, out, "invert", "add=10", "multiply=0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The same chain through the component directly.
    platform::TBitmap in;
    qtbridge::LoadBitmapFromFile(kPicture1, in);
    glarion::TGlarion g(nullptr);
    g.SetBitmap(&in);
    g.Invert();
    g.Add(10);
    g.Multiply(0.5f);
    const std::string file = ReadFile(out);
    ASSERT_EQ(file.size(), 54u + 129600u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(0, std::memcmp(file.data() + 54, g.Buffer(), 129600));
}

TEST_F(Cli, BmpRoundTripIsByteExact) {
    const std::string a = Path("a.bmp"), b = Path("b.bmp");
    ASSERT_EQ(Tool({kPicture1, a}).status, 0);
    ASSERT_EQ(Tool({a, b}).status, 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
}

TEST_F(Cli, PngInAndOut) {
    const std::string png = Path("p.png"), back = Path("back.bmp"), direct = Path("direct.bmp");
    ASSERT_EQ(Tool({kPicture1, png, "invert"}).status, 0);
    ASSERT_EQ(Tool({png, back}).status, 0);
    ASSERT_EQ(Tool({kPicture1, direct, "invert"}).status, 0);
    EXPECT_EQ(ReadFile(back), ReadFile(direct));  // PNG is lossless
}

TEST_F(Cli, FailuresExitOneAndNeverTouchOut) {
    const std::string out = Path("out.bmp");
    { std::ofstream(out) << "precious"; }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{Path("missing.bmp"), out, "invert"}, "Cannot read"},
        {{kPicture1, Path("nodir/x.bmp"), "invert"}, "Cannot write"},
        {{kPicture1, Path("x.unknownformat"), "invert"}, "unknown picture format"},
        {{"--max-pixels", "1000", kPicture1, out, "invert"}, "more than the limit of 1000"},
    };
    for (const auto& c : cases) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(out), "precious");
    EXPECT_FALSE(fs::exists(Path("nodir")));
    // Nothing but the precious file was left behind (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Cli, InAndOutMayBeTheSameFile) {
    const std::string f = Path("same.bmp");
    ASSERT_EQ(Tool({kPicture1, f}).status, 0);
    const std::string before = ReadFile(f);
    ASSERT_EQ(Tool({f, f, "invert"}).status, 0);
    ASSERT_EQ(Tool({f, f, "invert"}).status, 0);
    EXPECT_EQ(ReadFile(f), before);
}
