// The progress event: reports on every pass, never changes a result, and
// stops an operation when it raises.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glarion/glarion.h>

#include "fixtures.h"
#include "geometry_reference.h"

namespace glarion::test {
namespace {

struct TStop : std::runtime_error {
    TStop() : std::runtime_error("stop") {}
};

class Progress : public ::testing::Test {
protected:
    void TearDown() override { SetThreadCount(0); }
};

// 640 x 480 is over the band threshold (several bands on 4 threads); 40 x 30
// runs as one band on the calling thread.
const std::vector<std::pair<int32_t, int32_t>> kSizes = {{640, 480}, {40, 30}};

const std::vector<std::pair<std::string, std::function<void(TGlarion&)>>> kOperations = {
    {"Invert", [](TGlarion& G) { G.Invert(); }},
    {"Blur", [](TGlarion& G) { G.Blur(); }},
    {"Median", [](TGlarion& G) { G.Median(); }},
    {"Erode 3", [](TGlarion& G) { G.Erode(3); }},
    {"MotionBlur 2", [](TGlarion& G) { G.MotionBlur(dirTopLeft, 2); }},
    {"ZoomIn 2", [](TGlarion& G) { G.ZoomIn(2); }},
};

TEST_F(Progress, ReportsEveryPassAndLeavesResultsAlone) {
    SetThreadCount(4);
    for (const auto& [w, h] : kSizes)
        for (const auto& [name, op] : kOperations) {
            SCOPED_TRACE(name + " on " + std::to_string(w) + " x " + std::to_string(h));
            const auto picture = RandomBitmap(w, h, 7);
            TGlarion plain(nullptr), watched(nullptr);
            plain.SetBitmap(picture.get());
            watched.SetBitmap(picture.get());
            std::vector<std::pair<int32_t, int32_t>> calls;
            watched.SetOnProgress([&](int32_t Done, int32_t Rows) { calls.emplace_back(Done, Rows); });
            op(plain);
            op(watched);
            EXPECT_EQ(PixelsOf(plain), PixelsOf(watched));
            ASSERT_FALSE(calls.empty());
            // Every pass starts at 0, never goes back within the pass, and
            // ends with all its rows.
            int32_t passes = 0;
            for (size_t i = 0; i < calls.size(); ++i) {
                const auto [done, rows] = calls[i];
                EXPECT_GE(done, 0);
                EXPECT_LE(done, rows);
                if (done == 0) ++passes;
                if (i > 0 && done != 0) {
                    EXPECT_GE(done, calls[i - 1].first);
                }
            }
            EXPECT_EQ(calls.back().first, calls.back().second);
            if (name == "Erode 3") {
                EXPECT_EQ(passes, 3);
            }
        }
}

TEST_F(Progress, AnEventThatRaisesStopsTheOperation) {
    for (int32_t threads : {1, 4}) {
        SetThreadCount(threads);
        const auto picture = RandomBitmap(640, 480, 3);
        TGlarion g(nullptr);
        g.SetBitmap(picture.get());
        int32_t passes = 0;
        // Stops during (or at the end of) the third pass of a million.
        g.SetOnProgress([&](int32_t Done, int32_t) {
            if (Done == 0) ++passes;
            if (passes == 3 && Done > 0) throw TStop();
        });
        EXPECT_THROW(g.Erode(1000000), TStop);
        EXPECT_EQ(passes, 3);
        // The passes after the first rewrite the picture in place: the one
        // the stop came in still ends whole.
        EXPECT_EQ(PictureOf(g), RefMorphology(BitmapPicture(*picture), false, 3));
        // The control is usable afterwards, and without an event it runs on.
        g.SetOnProgress(nullptr);
        EXPECT_FALSE(g.DirectAccess());
        g.Invert();
    }
}

}  // namespace
}  // namespace glarion::test
