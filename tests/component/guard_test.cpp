// Size guards: an enlargement whose buffer would exceed 2^31 - 1 bytes is
// refused before anything changes, and refused at once, whatever the order.
#include <gtest/gtest.h>

#include "checks.h"

namespace glarion::test {
namespace {

TEST(SizeGuards, ZoomInBeyondTheBufferLimitChangesNothing) {
    const auto picture = RandomBitmap(240, 180, 5);
    const struct {
        int32_t W, H, Order;
    } cases[] = {
        {240, 180, 129},        // 30960 x 23220: 2,156,726,880 bytes
        {240, 180, INT32_MAX},  // sizes beyond 32 bits
        {1, 1, 46341},          // 46341^2 pixels of 3 bytes
        {1, 1, INT32_MAX},
        {17, 1, 126322568},     // width 2,147,483,656
    };
    for (const auto& c : cases) {
        for (const bool callersOwn : {false, true}) {
            SCOPED_TRACE("ZoomIn(" + std::to_string(c.Order) + ") on " + std::to_string(c.W) + " x " +
                         std::to_string(c.H) + (callersOwn ? " in the caller's direct access" : ""));
            TGlarion g(nullptr);
            g.SetBitmap(c.W == 240 ? picture.get() : RandomBitmap(c.W, c.H, 6).get());
            if (callersOwn) {
                g.SetDirectAccess(true);
                g.Invert();  // a pending edit the refusal must keep
            }
            const TSnapshot before = Snapshot(g);
            EXPECT_THROW(g.ZoomIn(c.Order), platform::EOutOfMemory);
            EXPECT_TRUE(Snapshot(g) == before);
            EXPECT_EQ(g.DirectAccess(), callersOwn);
            ExpectConsistent(g);
        }
    }
}

TEST(SizeGuards, ZoomInWithinTheLimitEnlarges) {
    // The counterpart of the refusals: the guard leaves small orders on
    // the smallest pictures alone (1 x 1 by 2 gives 2 x 2, 1 x 2 by 3 gives
    // 3 x 6).
    for (const auto& [w, h, order] : {std::tuple{1, 1, 2}, std::tuple{1, 2, 3}}) {
        TGlarion g(nullptr);
        g.SetBitmap(RandomBitmap(w, h, 8).get());
        g.ZoomIn(order);
        EXPECT_EQ(g.Bitmap()->Width(), w * order);
        EXPECT_EQ(g.Bitmap()->Height(), h * order);
        ExpectConsistent(g);
    }
}

}  // namespace
}  // namespace glarion::test
