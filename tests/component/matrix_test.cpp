// The edge matrix: every operation with its arguments at their extremes on
// pictures of the smallest sizes, thin strips and one odd-sized picture. Run
// in the sanitizer build it shows any read or write outside a buffer, any
// overflow and any float conversion out of range; in every build it checks
// that only the component's own exceptions escape, that a refused call
// changes nothing, and that the control is consistent afterwards, both when
// the call brackets itself and inside the caller's direct access.
#include <gtest/gtest.h>

#include <set>

#include "checks.h"
#include "edge_calls.h"

namespace glarion::test {
namespace {

struct TSize {
    int32_t W, H;
};
constexpr TSize kSizes[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}, {1, 17}, {17, 1}, {241, 181}};

std::vector<std::string> Families() {
    std::set<std::string> names;
    for (const TCall& c : ExtremeCalls()) names.insert(c.Family);
    return {names.begin(), names.end()};
}

// Runs Call; returns the message of an exception that is not the
// component's own, or "".
std::string RunExpectingOwnExceptions(const TCall& Call, TGlarion& G) {
    const TSnapshot before = Snapshot(G);
    try {
        Call.Run(G);
    } catch (const EGlarionNoBitmap&) {
        // Raised when a call that left the caller's direct access cannot
        // enter it again because it emptied the picture (ZoomOut), or
        // before anything changed.
        EXPECT_TRUE(G.Bitmap()->Empty() || Snapshot(G) == before) << "a refused call changed the control";
    } catch (const EGlarion&) {
        EXPECT_TRUE(Snapshot(G) == before) << "a refused call changed the control";
    } catch (const platform::EOutOfMemory&) {
        EXPECT_TRUE(Snapshot(G) == before) << "a refused call changed the control";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class EdgeMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(EdgeMatrix, ExtremeArgumentsOnEdgeSizes) {
    uint32_t seed = 1;
    for (const TCall& call : ExtremeCalls()) {
        if (call.Family != GetParam()) continue;
        for (const TSize s : kSizes) {
            if (int64_t{s.W} * s.H > call.MaxPixels) continue;
            SCOPED_TRACE(call.Label + " on " + std::to_string(s.W) + " x " + std::to_string(s.H));
            const auto picture = RandomBitmap(s.W, s.H, seed++);
            {
                TGlarion g(nullptr);
                g.SetBitmap(picture.get());
                EXPECT_EQ(RunExpectingOwnExceptions(call, g), "");
                EXPECT_FALSE(g.DirectAccess());
                ExpectConsistent(g);
            }
            {
                // Inside the caller's direct access, which the call keeps
                // unless it emptied the picture.
                TGlarion g(nullptr);
                g.SetBitmap(picture.get());
                g.SetDirectAccess(true);
                EXPECT_EQ(RunExpectingOwnExceptions(call, g), "");
                EXPECT_EQ(g.DirectAccess(), !g.Bitmap()->Empty());
                ExpectConsistent(g);
                if (g.DirectAccess()) {
                    g.SetDirectAccess(false);
                    ExpectConsistent(g);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, EdgeMatrix, ::testing::ValuesIn(Families()),
                         [](const auto& Info) { return Info.param; });

}  // namespace
}  // namespace glarion::test
