// Threads: separate controls used on several threads at once, row bands at
// several thread counts, and the thread count changed while others run.
// Every result must equal the one thread's. Built and run under
// ThreadSanitizer by scripts/test as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/platform/dib.h>
#include <glarion/skarvo.h>

#include "fixtures.h"
#include "operation.h"
#include "testing.h"

using namespace glarion;
using namespace glarion::test;

namespace {

// A chain of operations of every kind: point operations, kernels, the
// neighbourhood driver, passes that settle, operations that resize.
void Chain(TGlarion& G, uint32_t Variant) {
    G.Add(static_cast<int16_t>(Variant % 40));
    G.Blur();
    G.Sobel(Variant % 2 == 0);
    G.Emboss(static_cast<TDirection>(Variant % 8));
    G.MotionBlur(static_cast<TDirection>((Variant + 3) % 8), 2);
    G.Erode(2);
    G.Median();
    G.Dilate(1);
    G.ZoomIn(2);
    G.Flip(fmBoth);
    G.ZoomOut(2);
    G.Mosaic(1);
}

// The work buffer's bytes after Chain on a fresh control.
std::vector<TRGBPixel> ChainResult(int32_t W, int32_t H, uint32_t Variant) {
    TGlarion g(nullptr);
    auto picture = RandomBitmap(W, H, Variant);
    g.SetBitmap(picture.get());
    Chain(g, Variant);
    return PixelsOf(g);
}

// Lowers the band threshold so that small pictures split into bands, and
// restores the defaults afterwards.
class Threads : public ::testing::Test {
protected:
    void SetUp() override { SetBandThreshold(64); }
    void TearDown() override {
        SetBandThreshold(0);
        SetThreadCount(0);
    }
};

// Runs Fn(i) on Count threads at once and waits for all of them.
void OnThreads(int Count, const std::function<void(int)>& Fn) {
    std::vector<std::thread> threads;
    for (int i = 0; i < Count; ++i) threads.emplace_back(Fn, i);
    for (auto& t : threads) t.join();
}

}  // namespace

TEST_F(Threads, RowBandsGiveTheOneThreadResultAtEveryCount) {
    SetThreadCount(1);
    const std::vector<TRGBPixel> expected = ChainResult(37, 29, 5);
    for (const int32_t count : {2, 3, 8}) {
        SetThreadCount(count);
        EXPECT_EQ(ChainResult(37, 29, 5), expected) << count << " threads";
    }
}

TEST_F(Threads, SeparateControlsOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 6;
    SetThreadCount(1);
    std::vector<std::vector<TRGBPixel>> expected;
    for (int i = 0; i < kThreads; ++i) expected.push_back(ChainResult(23 + i, 19, 100 + i));
    // Each thread's control splits its passes into bands of its own.
    SetThreadCount(3);
    std::vector<std::vector<TRGBPixel>> results(kThreads);
    OnThreads(kThreads, [&](int i) { results[i] = ChainResult(23 + i, 19, 100 + i); });
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], expected[i]) << "thread " << i;
}

TEST_F(Threads, ThreadCountChangedWhileOthersRun) {
    SetThreadCount(1);
    const std::vector<TRGBPixel> expected = ChainResult(31, 27, 9);
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int32_t n = 0; !done; n = (n + 1) % 9) SetThreadCount(n);  // 0 restores the default
    });
    std::atomic<int> mismatches{0};
    OnThreads(4, [&](int) {
        for (int round = 0; round < 3; ++round)
            if (ChainResult(31, 27, 9) != expected) ++mismatches;
    });
    done = true;
    changer.join();
    EXPECT_EQ(mismatches, 0);
}

// Arrow lines built, painted and hit-tested on several threads at once: the
// regions of their hit tests are counted across threads.
TEST_F(Threads, ArrowLinesOnSeveralThreadsAtOnce) {
    struct Host : platform::IControlHost {
        void ControlInvalidated(platform::TControl*) override {}
        platform::TPoint ControlCursorPos(const platform::TControl*) override { return {6, 6}; }
    };
    const int before = platform::LiveRegionCount();
    std::atomic<int> lineClicks{0};
    OnThreads(6, [&](int i) {
        Host host;
        for (int round = 0; round < 50; ++round) {
            arrowline::TSkarvo s(nullptr);
            s.SetHost(&host);
            s.SetBounds(0, 0, 13 + i, 49);
            s.SetLineSlant(arrowline::lsVertical);
            s.ArrowHead()->SetStyle(arrowline::ahsBoth);
            platform::TSurface surface;
            s.PaintTo(surface);
            s.OnLineClick = [&](platform::TObject*) { ++lineClicks; };
            s.Click();
        }
    });
    EXPECT_EQ(platform::LiveRegionCount(), before);
    EXPECT_EQ(lineClicks, 6 * 50);
}

// The loops that once ran on one thread whatever the count: each hands its
// rows to the pool and gives the one thread's bytes.
TEST_F(Threads, WholePictureLoopsUseThePool) {
    const auto picture = RandomBitmap(45, 33, 21);
    const auto other = RandomBitmap(45, 33, 22);
    const std::vector<std::pair<std::string, std::function<void(TGlarion&)>>> loops = {
        {"general kernel loop (multiplier 2)",
         [](TGlarion& G) {
             TGlarionKernel k(nullptr);
             for (int32_t i = 0; i < 9; ++i) k.SetValues(i % 3, i / 3, i - 4);
             k.SetMultiplier(2);
             k.SetDivisor(3);
             k.SetCenterX(1);
             k.SetCenterY(1);
             G.ApplyKernel(&k);
         }},
        {"compositing table (OVER 0.3 / 0.7)", [&](TGlarion& G) { G.AlphaBlend(other.get(), aoOver, 0.3f, 0.7f, false); }},
        {"MotionBlur", [](TGlarion& G) { G.MotionBlur(dirTopRight, 2); }},
        {"ZoomIn 3", [](TGlarion& G) { G.ZoomIn(3); }},
        // Bands written back into the bitmap as they finish.
        {"Invert", [](TGlarion& G) { G.Invert(); }},
        {"AlphaBlend with its own bitmap", [](TGlarion& G) { G.AlphaBlend(G.Bitmap(), aoXor, 0.6f, 0.25f, false); }},
    };
    for (const auto& [name, op] : loops) {
        SCOPED_TRACE(name);
        TGlarion one(nullptr), many(nullptr);
        one.SetBitmap(picture.get());
        many.SetBitmap(picture.get());
        SetThreadCount(1);
        op(one);
        SetThreadCount(4);
        const int64_t before = PooledPasses();
        op(many);
        EXPECT_GT(PooledPasses(), before);
        EXPECT_EQ(PixelsOf(many), PixelsOf(one));
        EXPECT_EQ(many.Bitmap()->ToSurface().Pixels, one.Bitmap()->ToSurface().Pixels);
        EXPECT_EQ(BitmapPixelsOf(*many.Bitmap()), PixelsOf(many));
    }
}

namespace {

// Waits up to ten seconds for Flag; true when it was set.
bool WaitFor(const std::atomic<bool>& Flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Flag && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Flag;
}

}  // namespace

// While one caller's bands hold its own thread and one worker, a second
// caller's job gets a free worker too instead of running alone.
TEST_F(Threads, TwoCallersShareTheWorkers) {
    SetThreadCount(4);
    std::atomic<bool> firstRunning{false}, secondHelped{false};
    std::thread first([&] {
        ForEachRowBand(2, kBandThreshold, [&](int32_t, int32_t) {
            firstRunning = true;
            WaitFor(secondHelped);
        });
    });
    ASSERT_TRUE(WaitFor(firstRunning));
    const auto caller = std::this_thread::get_id();
    std::atomic<int32_t> rows{0};
    ForEachRowBand(64, kBandThreshold, [&](int32_t First, int32_t Last) {
        rows += Last - First;
        if (std::this_thread::get_id() != caller) secondHelped = true;
        else WaitFor(secondHelped);
    });
    first.join();
    EXPECT_TRUE(secondHelped);
    EXPECT_EQ(rows, 64);
}

// A job that can use one worker wakes one, however many are asleep.
TEST_F(Threads, AJobWakesOnlyTheWorkersItCanUse) {
    SetThreadCount(64);
    ForEachRowBand(512, kBandThreshold, [](int32_t, int32_t) {});  // 63 workers now exist
    // Let every worker of that job go back to sleep.
    for (int64_t seen = -1; seen != PoolWakeups();) {
        seen = PoolWakeups();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SetThreadCount(2);
    const int64_t before = PoolWakeups();
    for (int job = 0; job < 50; ++job) ForEachRowBand(16, kBandThreshold, [](int32_t, int32_t) {});
    EXPECT_LE(PoolWakeups() - before, 2 * 50);  // one each, with room for spurious wake-ups
}

// A failing band stops the job, and a failing second caller leaves the
// first one's result whole.
TEST_F(Threads, AFailureStopsOnlyItsOwnJob) {
    SetThreadCount(4);
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> rows{0};
    std::thread other([&] {
        for (int round = 0; round < 20; ++round)
            ForEachRowBand(200, kBandThreshold, [&](int32_t First, int32_t Last) { rows += Last - First; });
    });
    EXPECT_THROW(ForEachRowBand(1000, kBandThreshold,
                                [&](int32_t, int32_t) {
                                    ++started;
                                    throw std::runtime_error("band");
                                }),
                 std::runtime_error);
    other.join();
    // Bands already claimed may still run; no thread starts one after that.
    EXPECT_LE(started, 4);
    EXPECT_EQ(rows, 20 * 200);
}

// The platform's conversions, resize and stretching copy run in the same
// pool's row bands, with the one thread's result.
TEST_F(Threads, PlatformLoopsUseThePool) {
    const auto picture = RandomBitmap(45, 33, 31);
    BITMAPINFO info{};
    platform::FillDib24Header(info.bmiHeader, 45, 33);
    const size_t bytes = static_cast<size_t>(platform::DibStride(info.bmiHeader)) * 33;
    const std::vector<std::pair<std::string, std::function<platform::TPixelWords()>>> loops = {
        {"GetDIBits and SetDIBits",
         [&] {
             std::vector<uint8_t> buffer(bytes);
             platform::GetDIBits(picture.get(), 0, 33, buffer.data(), &info, platform::DIB_RGB_COLORS);
             for (auto& b : buffer) b = static_cast<uint8_t>(b * 7 + 1);
             TBitmap target;
             target.SetSize(45, 33);
             platform::SetDIBits(&target, 0, 33, buffer.data(), &info, platform::DIB_RGB_COLORS);
             return target.ToSurface().Pixels;
         }},
        {"stretching copy",
         [&] {
             TBitmap small;
             small.SetSize(20, 14);
             small.Canvas().CopyRect({0, 0, 19, 13}, picture->Canvas(), {0, 0, 44, 32});
             return small.ToSurface().Pixels;
         }},
        {"resize",
         [&] {
             TBitmap copy;
             copy.Assign(picture.get());
             copy.SetSize(40, 36);
             return copy.ToSurface().Pixels;
         }},
    };
    for (const auto& [name, loop] : loops) {
        SCOPED_TRACE(name);
        SetThreadCount(1);
        const platform::TPixelWords one = loop();
        SetThreadCount(4);
        const int64_t before = PooledPasses();
        EXPECT_EQ(loop(), one);
        EXPECT_GT(PooledPasses(), before);
    }
}
