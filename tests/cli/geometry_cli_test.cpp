/*
 * Tests the tokens that change a picture's shape or work on neighbouring pixels. LoadPicture turns
 * a file into a TPicture, and the tool's output is compared in that form with the Ref functions or
 * with the component's own result. Other tests hold the messages for malformed tokens and for
 * results over the pixel limit, and check that a failed run leaves the output file alone. The last
 * one follows an alpha plane through crop, rotate and resize, and checks that a grey result is
 * stored as grey.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "geometry_reference.h"
#include <glarion/operations.h>
#include <glarion/imagefile.h>
#include "tool.h"
#include "tool_fixture.h"

namespace fs = std::filesystem;
using namespace tooltest;
using namespace glarion;
using namespace glarion::test;

namespace {


// The picture in File as the work buffer holds it.
TPicture LoadPicture(const std::string& File) {
    // Both the inputs and the outputs go through these steps, so a comparison never depends on how
    // the file itself is laid out.
    platform::TBitmap b;
    imagefile::LoadBitmapFromFile(File, b);
    TGlarion g(nullptr);
    g.SetBitmap(&b);
    return PictureOf(g);
}

// Names the suite; everything else comes from ToolDir.
class GeometryCli : public ToolDir {};

}  // namespace

TEST_F(GeometryCli, EveryTokenOnTheStoredPictures) {
    const struct {
        std::string token;
        // Computes the expected picture from the input as loaded. For opening the inner call, the
        // erosion, runs first and the dilation works on its result; closing nests them the other
        // way round.
        std::function<TPicture(const TPicture&)> ref;
    } cases[] = {
        {"flip=vertical", [](const TPicture& p) { return RefFlip(p, 0); }},
        {"flip=horizontal", [](const TPicture& p) { return RefFlip(p, 1); }},
        {"flip=both", [](const TPicture& p) { return RefFlip(p, 2); }},
        {"zoomin=2", [](const TPicture& p) { return RefZoomIn(p, 2); }},
        {"zoomin=3", [](const TPicture& p) { return RefZoomIn(p, 3); }},
        {"zoomout=2", [](const TPicture& p) { return RefZoomOut(p, 2); }},
        {"zoomout=3", [](const TPicture& p) { return RefZoomOut(p, 3); }},
        {"erode=1", [](const TPicture& p) { return RefMorphology(p, false); }},
        {"dilate=2", [](const TPicture& p) { return RefMorphology(p, true, 2); }},
        {"opening=1", [](const TPicture& p) { return RefMorphology(RefMorphology(p, false), true); }},
        {"closing=1", [](const TPicture& p) { return RefMorphology(RefMorphology(p, true), false); }},
        {"median", [](const TPicture& p) { return RefMedian(p); }},
        {"mosaic=1", [](const TPicture& p) { return RefMosaic(p, 1); }},
        {"mosaic=3", [](const TPicture& p) { return RefMosaic(p, 3); }},
    };
    for (const std::string& picture : {kPicture1, kPicture2}) {
        const TPicture in = LoadPicture(picture);
        // Stops at once if the picture is not the expected one, before any token is tried on it.
        ASSERT_EQ(in.W, 240);
        for (const auto& c : cases) {
            const std::string out = Path("out.bmp");
            const Result r = Tool({picture, out, c.token});
            ASSERT_EQ(r.status, 0) << c.token << ": " << r.err;
            // Compares whole pictures, so a zoom that gave the wrong size would fail as well as
            // one with wrong pixels.
            EXPECT_EQ(LoadPicture(out), c.ref(in)) << c.token << " on " << picture;
        }
    }
}

// The input is a real picture, which leaves the token as the only fault. 2147483648 is one more
// than a 32-bit signed integer can hold.
TEST_F(GeometryCli, UsageErrors) {
    const struct {
        std::string token, message;
    } cases[] = {
        {"flip=diagonal", "'diagonal' is not one of vertical, horizontal, both"},
        {"flip", "expected 1 argument, got 0"},
        {"zoomin=abc", "'abc' is not an integer from -2147483648 to 2147483647"},
        {"zoomout=2147483648", "'2147483648' is not an integer"},
        {"erode=", "'' is not an integer"},
        {"mosaic=1,2", "expected 1 argument, got 2"},
        {"median=1", "expected 0 arguments, got 1"},
    };
    for (const auto& c : cases) {
        const Result r = Tool({kPicture1, Path("out.bmp"), c.token});
        EXPECT_EQ(r.status, 2) << c.token;
        EXPECT_EQ(r.err.rfind("glarion: " + c.token + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No row may have created the output, not even as an empty file.
    EXPECT_FALSE(fs::exists(Path("out.bmp")));
    const Result help = Tool({"--help"});
    for (const char* usage : {"flip=vertical|horizontal|both", "zoomin=N", "zoomout=N", "erode=N", "dilate=N",
                              "opening=N", "closing=N", "median", "mosaic=N"})
        EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
}

// The limit applies to the size a token would make: 240 × 2 by 180 × 2 is 172,800 pixels, one more
// than the 172,799 given. Under the default limit a factor of 45 would still fit with 87,480,000
// pixels, and 46 is the first that does not. The largest factor gives a count far beyond 64 bits,
// which the message must still print exactly.
TEST_F(GeometryCli, FailuresExitOneAndLeaveOutUntouched) {
    const std::string out = Path("out.bmp");
    { std::ofstream(out) << "precious"; }
    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        // Reduced to nothing: the next operation finds no picture.
        {{kPicture1, out, "zoomout=9", "invert"}, "glarion: " + kPicture1 + ": invert: No bitmap loaded.\n"},
        // Over the tool's limit, given or the default, and far over it.
        {{"--max-pixels", "172799", kPicture2, out, "zoomin=2"},
         "glarion: " + kPicture2 + ": zoomin=2 would make 480 × 360 = 172,800 pixels, more than the limit of "
                                   "172,799 (--max-pixels).\n"},
        {{kPicture2, out, "zoomin=46"},  // 91.4 million pixels
         "glarion: " + kPicture2 + ": zoomin=46 would make 11,040 × 8,280 = 91,411,200 pixels, more than the "
                                   "limit of 89,478,485 (--max-pixels).\n"},
        {{kPicture1, out, "zoomin=2147483647"},
         "glarion: " + kPicture1 + ": zoomin=2147483647 would make 515,396,075,280 × 386,547,056,460 = "
                                   "199,224,835,810,520,570,308,800 pixels, more than the limit of 89,478,485 "
                                   "(--max-pixels).\n"},
    };
    for (const auto& c : refused) {
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        // Standard error must equal the message, so no further line, such as a hint at the help,
        // may follow.
        EXPECT_EQ(r.err, c.message) << c.args.back();
    }
    EXPECT_EQ(ReadFile(out), "precious");
    // The output file is the only entry in the folder, so no failed run left a temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // Exactly at the limit is allowed.
    const Result r = Tool({"--max-pixels", "172800", kPicture2, out, "zoomin=2"});
    // 172,800 pixels under a limit of 172,800: only a larger result is refused.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LoadPicture(out).W, 480);
}

// Crop, rotate, resize and grey give the component's own result; a carried
// alpha plane is cut, turned and resampled with the pixels, and a grey result
// is written as a grey picture.
TEST_F(GeometryCli, ReshapingTokensCarryAlphaAndGreyIsWrittenGrey) {
    // An RGBA picture: picture1 with an alpha plane that differs everywhere.
    platform::TBitmap cat;
    imagefile::LoadBitmapFromFile(kPicture1, cat);
    imagefile::TImageInfo rgba;
    rgba.Width = cat.Width();
    rgba.Height = cat.Height();
    // Neighbours in a row differ by 7 modulo 251, and pixels one row apart by 240 × 7 mod 251 =
    // 174, so a plane shifted by one column or row does not match.
    for (int32_t i = 0; i < cat.Width() * cat.Height(); ++i) rgba.Alpha.push_back(static_cast<uint8_t>(i * 7 % 251));
    std::vector<std::string> notes;
    const std::string in = Path("in.png");
    // Writes the picture and its alpha plane as one PNG, which becomes the input of each run
    // below.
    imagefile::SaveBitmapToFile(in, cat, rgba, notes);
    const struct {
        std::string Token;
        // The same step with the token's arguments worked out by hand: rotation counts quarter
        // turns, so 270 is 3; 50% of 240 × 180 is 120 × 90; and a width of 0 follows from the
        // height, 240 × 77 / 180 = 102.7, rounded to 103.
        std::function<void(TGlarion&)> Op;
        const char* Plane;  // the row whose MapPlane moves the alpha
    } cases[] = {
        {"crop=30,20,170,101", [](TGlarion& g) { g.Crop(30, 20, 170, 101); }, "crop"},
        {"rotate=90", [](TGlarion& g) { g.Rotate(1); }, "rotate"},
        {"rotate=270", [](TGlarion& g) { g.Rotate(3); }, "rotate"},
        {"resize=50%", [](TGlarion& g) { g.Resize(120, 90, rfLinear); }, "resize"},
        {"resize=0,77,lanczos3", [](TGlarion& g) { g.Resize(103, 77, rfLanczos3); }, "resize"},
    };
    for (const auto& c : cases) {
        const std::string out = Path("out.png");
        const Result r = Tool({in, out, c.Token});
        ASSERT_EQ(r.status, 0) << c.Token << ": " << r.err;
        // The alpha is carried along, so standard error must not mention it.
        EXPECT_EQ(r.err.find("alpha"), std::string::npos) << r.err;
        platform::TBitmap written;
        imagefile::TImageInfo info;
        imagefile::LoadBitmapFromFile(out, written, info, notes);
        TGlarion g(nullptr);
        // The expected pixels start from the bitmap in memory, not from the PNG the tool was
        // given.
        g.SetBitmap(&cat);
        c.Op(g);
        EXPECT_EQ(LoadPicture(out), PictureOf(g)) << c.Token;
        // The pointer is used unchecked, so Plane has to be a name the operation table knows.
        const TOperation& op = *FindOperation(c.Plane);
        // A copy, because MapPlane changes the plane it is given and the next row needs the
        // original.
        std::vector<uint8_t> alpha = rgba.Alpha;
        // Takes the arguments after the equals sign, and the size of the picture before the
        // operation.
        op.MapPlane(ParseExample(op, c.Token.substr(c.Token.find('=') + 1)), alpha, cat.Width(), cat.Height());
        EXPECT_EQ(info.Alpha, alpha) << c.Token;
    }
    const std::string grey = Path("grey.png");
    const Result r = Tool({kPicture1, grey, "grey"});
    ASSERT_EQ(r.status, 0) << r.err;
    platform::TBitmap written;
    imagefile::TImageInfo info;
    imagefile::LoadBitmapFromFile(grey, written, info, notes);
    // Equal channels alone would not do: the file itself must be marked as grey when it is read
    // back.
    EXPECT_TRUE(info.Grey);
    TGlarion g(nullptr);
    g.SetBitmap(&cat);
    g.Grey();
    // The pixels must also match the component's grey, so storing one channel may not change a
    // value.
    EXPECT_EQ(LoadPicture(grey), PictureOf(g));
}
