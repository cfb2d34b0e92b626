// Counts the component's block allocations, through the allocation hook.
#pragma once

#include <cstddef>

#include "testing.h"

namespace glarion::test {

// Counts the component's block allocations while it lives (none fail).
class TBlockCount {
public:
    TBlockCount() {
        FCount = 0;
        SetAllocationFailureHook(&Count);
    }
    ~TBlockCount() { SetAllocationFailureHook(nullptr); }
    TBlockCount(const TBlockCount&) = delete;
    TBlockCount& operator=(const TBlockCount&) = delete;
    int Blocks() const { return FCount; }

private:
    static bool Count(size_t) {
        ++FCount;
        return false;
    }
    static inline int FCount = 0;
};

}  // namespace glarion::test
