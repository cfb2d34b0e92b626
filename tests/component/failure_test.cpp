// Failure paths of every operation: a control without a picture, and a
// memory failure injected into the component's block allocations after the
// operation entered direct access.
#include <gtest/gtest.h>

#include "checks.h"
#include "edge_calls.h"
#include "testing.h"

namespace glarion::test {
namespace {

// Fails the allocation numbered gFailAt (from 1) and counts them all.
int gAllocations = 0;
int gFailAt = 0;
bool FailOne(size_t) { return ++gAllocations == gFailAt; }

struct THookScope {
    THookScope() { SetAllocationFailureHook(FailOne); }
    ~THookScope() { SetAllocationFailureHook(nullptr); }
};

TEST(FailurePaths, EveryOperationWithoutAPictureRaisesNoBitmap) {
    for (const bool leftOver : {false, true}) {
        for (const TCall& call : TypicalCalls()) {
            SCOPED_TRACE(call.Label + (leftOver ? " after Bitmap was set to nil" : " on a new control"));
            TGlarion g(nullptr);
            if (leftOver) {
                // The work buffer of the old picture stays behind.
                g.SetBitmap(RandomBitmap(5, 4, 7).get());
                g.SetBitmap(nullptr);
            }
            if (call.RaisesWithoutPicture) {
                try {
                    call.Run(g);
                    ADD_FAILURE() << "no exception";
                } catch (const EGlarionNoBitmap& e) {
                    EXPECT_EQ(e.Message(), "No bitmap loaded.");
                }
            } else {
                EXPECT_NO_THROW(call.Run(g));
            }
            EXPECT_FALSE(g.DirectAccess());
            EXPECT_TRUE(g.Bitmap()->Empty());
        }
    }
}

TEST(FailurePaths, AssigningAPictureWhoseBufferCannotBeHadChangesNothing) {
    // The buffer for the new size is allocated before the bitmap changes;
    // otherwise the bitmap would take the new size beside the old buffer.
    TGlarion g(nullptr);
    g.SetBitmap(RandomBitmap(9, 7, 4).get());
    const TSnapshot before = Snapshot(g);
    {
        THookScope hook;
        gAllocations = 0;
        gFailAt = 1;
        EXPECT_THROW(g.SetBitmap(RandomBitmap(4, 3, 5).get()), platform::EOutOfMemory);
    }
    EXPECT_TRUE(Snapshot(g) == before);
    ExpectConsistent(g);
    // A picture of the same buffer size needs no allocation.
    {
        THookScope hook;
        gAllocations = 0;
        EXPECT_NO_THROW(g.SetBitmap(RandomBitmap(9, 7, 6).get()));
        EXPECT_EQ(gAllocations, 0);
    }
    ExpectConsistent(g);
}

TEST(FailurePaths, AFailedAllocationLeavesDirectAccessAsItFoundIt) {
    const auto picture = RandomBitmap(9, 7, 3);
    for (const bool callersOwn : {false, true}) {
        for (const TCall& call : TypicalCalls()) {
            // Fail the first allocation, then the second, ... until the call
            // runs through without reaching the failing one.
            for (gFailAt = 1;; ++gFailAt) {
                SCOPED_TRACE(call.Label + ", allocation " + std::to_string(gFailAt) + " failing" +
                             (callersOwn ? ", in the caller's direct access" : ""));
                TGlarion g(nullptr);
                g.SetBitmap(picture.get());
                if (callersOwn) g.SetDirectAccess(true);
                bool failed = false;
                {
                    THookScope hook;
                    gAllocations = 0;
                    try {
                        call.Run(g);
                    } catch (const platform::EOutOfMemory&) {
                        failed = true;
                    }
                }
                EXPECT_EQ(g.DirectAccess(), callersOwn && !g.Bitmap()->Empty());
                ExpectConsistent(g);
                // The control stays usable: an operation and a write-back work.
                if (!g.Bitmap()->Empty()) {
                    EXPECT_NO_THROW(g.Invert());
                    EXPECT_NO_THROW(g.SetDirectAccess(false));
                    ExpectConsistent(g);
                }
                if (!failed) {
                    EXPECT_LT(gAllocations, gFailAt) << "an allocation was made to fail but the call succeeded";
                    break;
                }
                ASSERT_LT(gFailAt, 64) << "the call keeps failing";
            }
        }
    }
}

}  // namespace
}  // namespace glarion::test
