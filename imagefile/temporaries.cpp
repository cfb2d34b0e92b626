#include "temporaries.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <glarion/imagefile/temporaries.h>

namespace imagefile {

namespace {

// One slot per temporary file open at once; a batch has one per worker, and
// workers are at most the 1,024 threads --threads allows. A name that finds
// no free slot is not tracked.
constexpr size_t kSlots = 4096;
std::atomic<char*> gNames[kSlots];
// Claims whose file is still being created: the removal waits for them, so
// that a file created while it runs is not missed.
std::atomic<int> gCreating{0};
std::atomic<bool> gRemoving{false};

}  // namespace

namespace detail {

bool TTemporaryName::Claim(const std::string& Path) {
    Release();
    ++gCreating;
    FCreating = true;
    if (gRemoving) {
        Created();
        return false;
    }
    FName = ::strdup(Path.c_str());
    if (FName == nullptr) return true;
    for (size_t i = 0; i < kSlots; ++i) {
        char* empty = nullptr;
        if (gNames[i].compare_exchange_strong(empty, FName)) {
            FSlot = i;
            return true;
        }
    }
    std::free(FName);
    FName = nullptr;
    return true;
}

void TTemporaryName::Created() {
    if (!FCreating) return;
    FCreating = false;
    --gCreating;
}

void TTemporaryName::Release() {
    Created();
    if (FName == nullptr) return;
    // The removal takes names out of their slots; a name it took is its own
    // from then on (the process is ending), so it is not freed here.
    char* mine = FName;
    if (gNames[FSlot].compare_exchange_strong(mine, nullptr)) std::free(FName);
    FName = nullptr;
}

}  // namespace detail

void RemoveTemporaryFiles() noexcept {
    gRemoving = true;
    // A writer between its claim and the end of its open() is waited for,
    // up to 200 ms (the writer may be the very thread this runs on).
    const timespec pause{0, 1000000};
    for (int i = 0; i < 200 && gCreating > 0; ++i) ::nanosleep(&pause, nullptr);
    for (auto& slot : gNames) {
        const char* name = slot.exchange(nullptr);
        if (name != nullptr) ::unlink(name);
    }
}

}  // namespace imagefile
