// Large pixel blocks mapped from the system, with the last one released
// kept for the next request of its size.
#include <glarion/platform/pixelmemory.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "rowbands.h"

// Mapped blocks have no guard zones, so the sanitizer builds keep every
// block on the heap, where an access outside it is caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLARION_HEAP_BLOCKS_ONLY 1
#endif
#endif
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(GLARION_HEAP_BLOCKS_ONLY)
#define GLARION_MAPPED_BLOCKS 1
#endif

#ifdef GLARION_MAPPED_BLOCKS
#include <sys/mman.h>

#include <mutex>
#endif

namespace platform {

namespace {

// Blocks from this size up are mapped with huge pages where the system has
// them: a fresh block of a large picture is then a few dozen page faults
// instead of thousands, and it comes zeroed without a pass of its own.
constexpr size_t kMappedBlock = size_t{1} << 20;

#ifdef GLARION_MAPPED_BLOCKS
// The last large block released. An operation that installs a new block
// releases the old one, and the next operation often asks for just that
// size. Never destroyed: blocks may be released by objects that outlive
// every static destructor; the system takes the mapping back at exit.
struct TSpareBlock {
    std::mutex Lock;
    void* Data = nullptr;
    size_t Size = 0;
};
TSpareBlock& Spare() {
    static TSpareBlock* spare = new TSpareBlock;
    return *spare;
}

// The spare block when it has Size bytes. A spare of another size is given
// back to the system first, so that it never stands beside the new block.
void* TakeSpare(size_t Size) {
    TSpareBlock& spare = Spare();
    void* other = nullptr;
    size_t otherSize = 0;
    {
        const std::lock_guard<std::mutex> lock(spare.Lock);
        if (!spare.Data) return nullptr;
        if (spare.Size == Size) {
            void* p = spare.Data;
            spare.Data = nullptr;
            return p;
        }
        std::swap(other, spare.Data);
        otherSize = spare.Size;
    }
    munmap(other, otherSize);
    return nullptr;
}

void* MapBlock(size_t Size, bool Zeroed) {
    if (void* p = TakeSpare(Size)) {
        if (Zeroed) std::memset(p, 0, Size);
        return p;
    }
    void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, Size, MADV_HUGEPAGE);  // a hint: without huge pages the block works all the same
    return p;  // anonymous mappings start zeroed
}

void UnmapBlock(void* P, size_t Size) noexcept {
    void* old = nullptr;
    size_t oldSize = 0;
    {
        TSpareBlock& spare = Spare();
        const std::lock_guard<std::mutex> lock(spare.Lock);
        old = spare.Data;
        oldSize = spare.Size;
        spare.Data = P;
        spare.Size = Size;
    }
    if (old) munmap(old, oldSize);
}
#endif

}  // namespace

void* AllocatePixelMemory(size_t Size, bool Zeroed) {
#ifdef GLARION_MAPPED_BLOCKS
    if (Size >= kMappedBlock) return MapBlock(Size, Zeroed);
#endif
    const size_t n = Size == 0 ? 1 : Size;
    void* p = Zeroed ? std::calloc(n, 1) : std::malloc(n);
    if (!p) throw std::bad_alloc();
    return p;
}

void ReleasePixelMemory(void* P, size_t Size) noexcept {
    if (!P) return;
#ifdef GLARION_MAPPED_BLOCKS
    if (Size >= kMappedBlock) {
        UnmapBlock(P, Size);
        return;
    }
#endif
    (void)Size;
    std::free(P);
}

// --- shared blocks ------------------------------------------------------------

struct TPixelBlock::TShared {
    std::atomic<long> Owners{1};
    uint8_t* Data = nullptr;
    size_t Size = 0;
};

TPixelBlock::TPixelBlock(const TPixelBlock& Other) noexcept : FShared(Other.FShared) {
    if (FShared) FShared->Owners.fetch_add(1, std::memory_order_relaxed);
}

TPixelBlock::TPixelBlock(TPixelBlock&& Other) noexcept : FShared(Other.FShared) { Other.FShared = nullptr; }

TPixelBlock& TPixelBlock::operator=(const TPixelBlock& Other) noexcept {
    TPixelBlock(Other).Swap(*this);
    return *this;
}

TPixelBlock& TPixelBlock::operator=(TPixelBlock&& Other) noexcept {
    TPixelBlock(std::move(Other)).Swap(*this);
    return *this;
}

TPixelBlock::~TPixelBlock() { Reset(); }

TPixelBlock TPixelBlock::Allocate(size_t Size, bool Zeroed) {
    auto* shared = new TShared;
    try {
        shared->Data = static_cast<uint8_t*>(AllocatePixelMemory(Size, Zeroed));
    } catch (...) {
        delete shared;
        throw;
    }
    shared->Size = Size;
    TPixelBlock block;
    block.FShared = shared;
    return block;
}

uint8_t* TPixelBlock::Data() const noexcept { return FShared ? FShared->Data : nullptr; }

size_t TPixelBlock::Size() const noexcept { return FShared ? FShared->Size : 0; }

long TPixelBlock::Owners() const noexcept { return FShared ? FShared->Owners.load(std::memory_order_acquire) : 0; }

void TPixelBlock::Reset() noexcept {
    TShared* shared = FShared;
    FShared = nullptr;
    // The last owner gives the bytes back; acquire-release orders every
    // owner's writes before the release.
    if (shared && shared->Owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ReleasePixelMemory(shared->Data, shared->Size);
        delete shared;
    }
}

void TPixelBlock::Swap(TPixelBlock& Other) noexcept { std::swap(FShared, Other.FShared); }

void TPixelBlock::Unshare() {
    if (!FShared || Unique()) return;
    TPixelBlock copy = Allocate(FShared->Size, false);
    // Chunks of 64 KiB stand for rows: the copy is split into bands like
    // any whole-picture loop.
    constexpr size_t kChunk = size_t{1} << 16;
    const size_t size = FShared->Size;
    const auto chunks = static_cast<int32_t>((size + kChunk - 1) / kChunk);
    const uint8_t* from = FShared->Data;
    uint8_t* to = copy.Data();
    ForEachBand(chunks, static_cast<int64_t>(kChunk / 3), [&](int32_t First, int32_t Last) {
        const size_t a = static_cast<size_t>(First) * kChunk, b = std::min(size, static_cast<size_t>(Last) * kChunk);
        std::memcpy(to + a, from + a, b - a);
    });
    Swap(copy);
}

}  // namespace platform
