/*
 * Tests the filter tokens, the custom kernel and alpha blending as the command line offers them.
 * Malformed tokens must give status 2 and a message that begins with the token. For valid ones,
 * the file the tool writes is compared byte for byte with the work buffer of a TGlarion on which
 * the matching method was called. Blending reads a second picture, so its tests also cover a
 * missing file, a different size and the pixel limit, each of which must leave the output file as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/operations.h>
#include "tool.h"
#include "tool_fixture.h"

namespace fs = std::filesystem;
using namespace tooltest;
using glarion::TGlarion;

namespace {

// Gives these tests their suite name; the folder and the helpers come from ToolDir.
class FiltersCli : public ToolDir {};

// "applykernel=W,H,CX,CY,1,1,0," followed by Count weights of 1.
std::string KernelToken(const std::string& Head, int Count) {
    // Head comes without a comma at its end, since each weight brings its own in front. With a
    // Count of 0 the token is just the seven leading arguments.
    std::string t = "applykernel=" + Head;
    for (int i = 0; i < Count; ++i) t += ",1";
    return t;
}

}  // namespace

// The weights must number exactly W × H. 65536 × 65536 is 2^32, which would wrap to 0 in 32 bits,
// so the product has to be formed in a wider type. The centre is counted from 0: for a width of 2,
// CX may be 0 or 1.
TEST_F(FiltersCli, UsageErrorsExitTwo) {
    const struct {
        std::string token, message;
    } cases[] = {
        {KernelToken("3,3,1,1,1,1,0", 8), "expected 3 x 3 = 9 weights, got 8"},
        {KernelToken("3,3,1,1,1,1,0", 10), "expected 3 x 3 = 9 weights, got 10"},
        {KernelToken("2,1,0,0,1,1,0", 0), "got 7 arguments"},
        {"applykernel", "got 0 arguments"},
        {KernelToken("0,1,0,0,1,1,0", 1), "'0' is not an integer from 1 to 2147483647"},
        {KernelToken("65536,65536,0,0,1,1,0", 1), "= 4294967296 weights, got 1"},
        {KernelToken("2,2,2,0,1,1,0", 4), "'2' is not an integer from 0 to 1"},
        {KernelToken("2,2,0,-1,1,1,0", 4), "'-1' is not an integer from 0 to 1"},
        {"applykernel=1,1,0,0,1,1,0,2147483648", "'2147483648' is not an integer"},
        {"applykernel=1,1,0,0,1,x,0,1", "'x' is not an integer"},
        {"alphablend=p.bmp,over,0.5", "expected 4 to 5 arguments, got 3"},
        {"alphablend=p.bmp,under,0.5,1", "'under' is not one of over, in, out, atop, xor, plus"},
        {"alphablend=p.bmp,over,half,1", "'half' is not a number"},
        {"alphablend=p.bmp,over,0.5,1,premult", "'premult' is not one of premultiplied"},
        {"alphablend=,over,0.5,1", "FILE is empty"},
        {"blur=1", "expected 0 arguments, got 1"},
        {"smooth", "expected 1 argument, got 0"},
        {"sobel=diagonal", "'diagonal' is not one of vertical, horizontal"},
        {"compass=up", "'up' is not one of top, bottom, right, left, topright, bottomright, bottomleft, topleft"},
        {"emboss=top,left", "expected 1 argument, got 2"},
        {"motionblur=top", "expected 2 arguments, got 1"},
        {"motionblur=top,1.5", "'1.5' is not an integer"},
    };
    for (const auto& c : cases) {
        // Neither file is created by the test, so a token has to be refused before a missing input
        // is reported.
        const Result r = Tool({"in.bmp", "out.bmp", c.token});
        EXPECT_EQ(r.status, 2) << c.token << ": " << r.err;
        // The message must open with the complete token, however long its list of weights.
        EXPECT_EQ(r.err.rfind("glarion: " + c.token + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.token << ": " << r.err;
    }
}

TEST_F(FiltersCli, HelpListsTheTokens) {
    std::ostringstream out, err;
    // Calls the tool's entry point in this process; only standard output is looked at afterwards.
    ASSERT_EQ(cli::RunTool({"--help"}, out, err), 0);
    // The space after blur keeps the entry for motionblur, where an equals sign follows, from
    // satisfying the search.
    for (const char* usage : {"alphablend=FILE,OP,ALPHA,BITMAPALPHA[,premultiplied]",
                              "applykernel=W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS,v0,v1,...", "blur ",
                              "smooth=vertical|horizontal", "sobel=vertical|horizontal",
                              "isotropic=vertical|horizontal", "compass=DIR", "emboss=DIR", "motionblur=DIR,PASSES"})
        EXPECT_NE(out.str().find(usage), std::string::npos) << usage;
}

TEST_F(FiltersCli, TokensMatchTheComponentCalls) {
    // Declared ahead of the table because the blending rows capture it by reference and use it
    // when they are called.
    platform::TBitmap second;
    imagefile::LoadBitmapFromFile(kPicture2, second);
    const struct {
        std::string token;
        // The component call the token stands for, run on a fresh TGlarion.
        std::function<void(TGlarion&)> call;
    } cases[] = {
        {"blur", [](TGlarion& g) { g.Blur(); }},
        {"smooth=horizontal", [](TGlarion& g) { g.Smooth(false); }},
        {"sobel=vertical", [](TGlarion& g) { g.Sobel(true); }},
        {"isotropic=horizontal", [](TGlarion& g) { g.Isotropic(false); }},
        {"compass=topleft", [](TGlarion& g) { g.Compass(glarion::dirTopLeft); }},
        {"emboss=bottomright", [](TGlarion& g) { g.Emboss(glarion::dirBottomRight); }},
        {"motionblur=left,2", [](TGlarion& g) { g.MotionBlur(glarion::dirLeft, 2); }},
        // v0 is the bottom-left weight: (Col 0, Row 0).
        {"applykernel=3,2,2,1,3,2,-5,1,0,0,0,0,0",
         [](TGlarion& g) {
             // One weight differs from the rest, and the multiplier, divisor and bias are all
             // different, so arguments taken in the wrong order are likely to show in the result.
             const int32_t weights[] = {1, 0, 0, 0, 0, 0};
             // The object MakeKernel returns is a temporary that lives until the end of this
             // statement, which keeps the pointer valid during the call.
             g.ApplyKernel(glarion::MakeKernel(weights, 3, 2, 2, 1, 3, 2, -5).get());
         }},
        {"alphablend=" + kPicture2 + ",atop,0.3,0.9",
         [&](TGlarion& g) { g.AlphaBlend(&second, glarion::aoAtop, 0.3f, 0.9f, false); }},
        {"alphablend=" + kPicture2 + ",over,0.25,1,premultiplied",
         [&](TGlarion& g) { g.AlphaBlend(&second, glarion::aoOver, 0.25f, 1, true); }},
    };
    for (const auto& c : cases) {
        const std::string out = Path("out.bmp");
        const Result r = Tool({kPicture1, out, c.token});
        ASSERT_EQ(r.status, 0) << c.token << ": " << r.err;
        // Loaded anew for each row, so no operation builds on the result of an earlier one.
        platform::TBitmap in;
        imagefile::LoadBitmapFromFile(kPicture1, in);
        TGlarion g(nullptr);
        g.SetBitmap(&in);
        // A copy, since the call below works on the buffer itself.
        const std::vector<uint8_t> before(g.Buffer(), g.Buffer() + g.BufferSize());
        c.call(g);
        // Without this check a token and a call that both did nothing would agree and the row
        // would prove nothing.
        ASSERT_NE(std::vector<uint8_t>(g.Buffer(), g.Buffer() + g.BufferSize()), before) << c.token << " changes it";
        const std::string file = ReadFile(out);
        // After the 54 bytes of headers comes the buffer alone. The size is asserted first,
        // because the comparison below reads that many bytes from the file.
        ASSERT_EQ(file.size(), 54u + static_cast<size_t>(g.BufferSize())) << c.token;
        EXPECT_EQ(0, std::memcmp(file.data() + 54, g.Buffer(), static_cast<size_t>(g.BufferSize()))) << c.token;
    }
}

TEST_F(FiltersCli, AlphaBlendFailuresExitOneAndLeaveOutUntouched) {
    const std::string out = Path("out.bmp");
    const std::string small = Path("small.bmp");
    {
        // A 2 x 2 picture: another size than picture1.
        platform::TBitmap b;
        platform::TSurface s;
        // (placeholder)
        s.Width = s.Height = 2;
        // One entry for each of the 2 × 2 pixels; the count has to match the width and height set
        // above.
        s.Pixels.assign(4, 0xFF102030u);
        // The surface is moved into the bitmap and not used again here.
        b.SetImage(std::move(s), platform::pf24bit);
        imagefile::SaveBitmapToFile(small, b);
    }
    { std::ofstream(out) << "precious"; }
    const struct {
        std::string token, message;
    } cases[] = {
        {"alphablend=" + Path("missing.bmp") + ",over,0.5,1", Path("missing.bmp") + ": no such file."},
        // Loaded like IN, even if unused.
        {"alphablend=" + Path("missing.bmp") + ",in,0.5,1", Path("missing.bmp") + ": no such file."},
        {"alphablend=" + small + ",plus,0.5,1",
         kPicture1 + ": alphablend=" + small + ",plus,0.5,1: Bitmap sizes are not the same."},
    };
    for (const auto& c : cases) {
        // The invert in front is valid, so a failure of the second token must also keep the result
        // of the first from being written.
        const Result r = Tool({kPicture1, out, "invert", c.token});
        EXPECT_EQ(r.status, 1) << c.token << ": " << r.err;
        // A size mismatch is reported with the input's name and then the token, while a missing
        // FILE is reported under its own name.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(out), "precious");
    // FILE is held to the same pixel limit as IN.
    const Result r = Tool({"--max-pixels", "40000", small, out, "alphablend=" + kPicture1 + ",over,0.5,1"});
    // The input has only 4 pixels and passes; the 43200 pixels of FILE are what exceeds 40000.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("more than the limit of 40000"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), "precious");
}
