// Resize and Grey beside other libraries on every pixel: nearest, linear
// and area against OpenCV's resize, Lanczos-3 and the luma against Pillow
// (run as a script, since Pillow is a Python library). Each on one thread
// and on several.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "fixtures.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// The picture's pixels as a user reads them: the top row first, each pixel
// Red, Green, Blue (Pillow's order) or Blue, Green, Red (OpenCV's).
std::vector<uint8_t> ScreenBytes(const TPicture& P, bool Bgr) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < P.H; ++y)
        for (int32_t x = 0; x < P.W; ++x) {
            const TRGBPixel p = P.At(P.H - 1 - y, x);
            if (Bgr) out.insert(out.end(), {p.Blue, p.Green, p.Red});
            else out.insert(out.end(), {p.Red, p.Green, p.Blue});
        }
    return out;
}

// Temporary files of one test, removed with it.
class TScratch {
public:
    TScratch() : FDir(::testing::TempDir() + "glarion_reference_" + std::to_string(getpid()) + "_") {}
    ~TScratch() {
        for (const auto& f : FFiles) std::remove(f.c_str());
    }
    std::string File(const std::string& Name) {
        FFiles.push_back(FDir + Name);
        return FFiles.back();
    }

private:
    std::string FDir;
    std::vector<std::string> FFiles;
};

// Pillow's answer: OP on the picture (see pillow_reference.py).
std::vector<uint8_t> Pillow(const std::string& Op, const TPicture& In, const std::string& Sizes) {
    TScratch scratch;
    const std::string in = scratch.File("in.raw"), out = scratch.File("out.raw");
    const std::vector<uint8_t> bytes = ScreenBytes(In, false);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    const std::string command = std::string("'") + GLARION_PYTHON + "' '" + GLARION_PILLOW_SCRIPT + "' " + Op + " '" +
                                in + "' " + std::to_string(In.W) + " " + std::to_string(In.H) + " " + Sizes + " '" +
                                out + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "failed: " << command;
    std::ifstream f(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The largest difference of two byte sequences of the same length (256 when
// the lengths differ), and where it is.
struct TDifference {
    int Largest = 0;
    size_t At = 0;
};
TDifference Compare(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    if (A.size() != B.size()) return {256, 0};
    TDifference d;
    for (size_t i = 0; i < A.size(); ++i) {
        const int e = std::abs(int{A[i]} - int{B[i]});
        if (e > d.Largest) d = {e, i};
    }
    return d;
}

struct TResizeCase {
    int32_t W, H, NewW, NewH;
};

// Up and down, odd and even, whole and broken factors, one direction up and
// the other down, pictures one pixel wide or high.
const TResizeCase kResizeCases[] = {
    {37, 23, 74, 46}, {37, 23, 18, 11}, {64, 48, 32, 24},  {64, 48, 16, 12}, {64, 48, 100, 75}, {64, 48, 27, 19},
    {37, 23, 111, 23}, {37, 23, 37, 8}, {30, 20, 45, 13},  {30, 20, 17, 33}, {1, 17, 1, 40},   {1, 17, 3, 5},
    {17, 1, 40, 1},   {17, 1, 6, 2},    {5, 5, 1, 1},      {1, 1, 7, 3},     {97, 89, 13, 101}, {8, 8, 100, 3},
};

class Reference : public ::testing::Test {
protected:
    void TearDown() override {
        SetThreadCount(0);
        SetBandThreshold(0);
    }
    // The component's result on In, the same on 1 and on 4 threads.
    static std::vector<uint8_t> Resized(const TPicture& In, const TResizeCase& C, TResizeFilter Filter) {
        std::vector<uint8_t> first;
        for (const int threads : {1, 4}) {
            SetThreadCount(threads);
            SetBandThreshold(threads == 1 ? 0 : 16);
            TGlarion g(nullptr);
            Load(g, In);
            g.Resize(C.NewW, C.NewH, Filter);
            const std::vector<uint8_t> out = ScreenBytes(PictureOf(g), true);
            if (threads == 1) first = out;
            else EXPECT_EQ(out, first) << "threads change the result";
        }
        return first;
    }
};

std::string CaseName(const TResizeCase& C) { return SizeName(C.W, C.H) + " to " + SizeName(C.NewW, C.NewH); }

}  // namespace

TEST_F(Reference, NearestLinearAndAreaAgainstOpenCV) {
    const struct {
        TResizeFilter Filter;
        int Peer;
        const char* Name;
    } filters[] = {{rfNearest, cv::INTER_NEAREST, "nearest"},
                   {rfLinear, cv::INTER_LINEAR, "linear"},
                   {rfArea, cv::INTER_AREA, "area"}};
    uint32_t seed = 100;
    for (const auto& c : kResizeCases) {
        const TPicture in = RandomPicture(c.W, c.H, seed++);
        std::vector<uint8_t> bytes = ScreenBytes(in, true);
        const cv::Mat src(c.H, c.W, CV_8UC3, bytes.data());
        for (const auto& f : filters) {
            cv::Mat dst;
            if (f.Filter == rfArea && (c.NewW > c.W) != (c.NewH > c.H) && c.NewW != c.W && c.NewH != c.H) {
                // Enlarging in one direction and reducing in the other,
                // OpenCV's area filter weighs two neighbours alone; one
                // direction at a time it covers the area, as Resize does.
                cv::Mat across;
                cv::resize(src, across, cv::Size(c.NewW, c.H), 0, 0, f.Peer);
                cv::resize(across, dst, cv::Size(c.NewW, c.NewH), 0, 0, f.Peer);
            } else {
                cv::resize(src, dst, cv::Size(c.NewW, c.NewH), 0, 0, f.Peer);
            }
            const std::vector<uint8_t> theirs(dst.data, dst.data + dst.total() * dst.elemSize());
            const TDifference d = Compare(Resized(in, c, f.Filter), theirs);
            EXPECT_LE(d.Largest, f.Filter == rfNearest ? 0 : 1)
                << f.Name << " " << CaseName(c) << ": differs by " << d.Largest << " at byte " << d.At;
        }
    }
}

TEST_F(Reference, LanczosAgainstPillow) {
    uint32_t seed = 200;
    for (const auto& c : kResizeCases) {
        const TPicture in = RandomPicture(c.W, c.H, seed++);
        const std::vector<uint8_t> theirs =
            Pillow("lanczos", in, std::to_string(c.NewW) + " " + std::to_string(c.NewH));
        std::vector<uint8_t> mine = Resized(in, c, rfLanczos3);
        // Pillow's bytes are Red, Green, Blue.
        for (size_t i = 0; i + 2 < mine.size(); i += 3) std::swap(mine[i], mine[i + 2]);
        const TDifference d = Compare(mine, theirs);
        EXPECT_LE(d.Largest, 1) << CaseName(c) << ": differs by " << d.Largest << " at byte " << d.At;
    }
}

TEST_F(Reference, GreyIsPillowsLuma) {
    // Every level of each channel alone, then random colours.
    TPicture in = RandomPicture(256, 40, 300);
    for (int32_t c = 0; c < 256; ++c) {
        const auto v = static_cast<uint8_t>(c);
        in.At(0, c) = RGBPixel(v, 0, 0);
        in.At(1, c) = RGBPixel(0, v, 0);
        in.At(2, c) = RGBPixel(0, 0, v);
        in.At(3, c) = RGBPixel(v, v, 255);
    }
    const std::vector<uint8_t> theirs = Pillow("grey", in, "");
    for (const int threads : {1, 4}) {
        SetThreadCount(threads);
        SetBandThreshold(threads == 1 ? 0 : 16);
        TGlarion g(nullptr);
        Load(g, in);
        g.Grey();
        const TPicture out = PictureOf(g);
        std::vector<uint8_t> mine;
        for (int32_t y = 0; y < out.H; ++y)
            for (int32_t x = 0; x < out.W; ++x) {
                const TRGBPixel p = out.At(out.H - 1 - y, x);
                ASSERT_TRUE(p.Red == p.Green && p.Green == p.Blue);
                mine.push_back(p.Red);
            }
        EXPECT_EQ(mine, theirs) << threads << " threads";
    }
}
