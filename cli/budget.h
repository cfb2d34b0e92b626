// The memory a batch may hold in the pictures it works on at once
// (--memory), and what one picture is expected to need.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tokens.h"

namespace cli {

class TMemoryBudget {
public:
    explicit TMemoryBudget(int64_t Bytes) : FBytes(Bytes) {}
    // Waits until Cost fits beside what the pictures at work hold, or until
    // none is at work (a picture larger than the whole budget then runs
    // alone), and holds Cost.
    void Acquire(int64_t Cost);
    void Release(int64_t Cost);

private:
    const int64_t FBytes;
    int64_t FHeld = 0;
    int32_t FHolders = 0;
    std::mutex FLock;
    std::condition_variable FFreed;
};

// Holds a share of a budget for as long as it lives.
class TBudgetShare {
public:
    TBudgetShare(TMemoryBudget& Budget, int64_t Cost) : FBudget(Budget), FCost(Cost) { Budget.Acquire(Cost); }
    TBudgetShare(const TBudgetShare&) = delete;
    TBudgetShare& operator=(const TBudgetShare&) = delete;
    ~TBudgetShare() { FBudget.Release(FCost); }

private:
    TMemoryBudget& FBudget;
    const int64_t FCost;
};

// Half the machine's memory, or half the limit of the process's control
// group when that is lower.
int64_t DefaultMemoryBudget();

// A size in bytes: digits with an optional fraction and one of the suffixes
// K, M, G, T (powers of 1024, any case, an optional trailing B or iB), at
// least 1 MiB; throws EUsage naming Token.
int64_t ParseMemorySize(const std::string& Text, const std::string& Token);

// The bytes a pixel that loading, the work buffer, the operations' results
// and the encoder hold together at most, for a picture written to Out in
// Format (Out's extension when Format is empty): WebP's encoder needs about
// twice the others'.
int64_t BytesPerPixel(const std::string& Out, const std::string& Format);

// The memory processing In into Out is expected to need at its largest: the
// pixels its header declares, or the most that its tokens that enlarge the
// picture make (at most MaxPixels), at BytesPerPixel(Out, Format). 0 when
// the header declares no size (such a file fails to load at once).
int64_t PictureCost(const std::string& In, const std::string& Out, const std::string& Format,
                    const std::vector<TParsedToken>& Tokens, int64_t MaxPixels);

}  // namespace cli
