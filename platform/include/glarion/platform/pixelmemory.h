// Memory for large pixel blocks: the bitmap's surface and the component's
// work buffer both take theirs from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

// Size bytes (at least one is held, so the pointer is never null), every one
// 0 when Zeroed, otherwise left as they come. Blocks from 1 MiB up are
// mapped from the system, with huge pages where it gives them, and the last
// such block released is kept for the next request of the same size, which
// then needs no fresh pages. Throws std::bad_alloc when there is no memory.
void* AllocatePixelMemory(size_t Size, bool Zeroed);
// Gives back a block of AllocatePixelMemory with the Size it was asked for.
void ReleasePixelMemory(void* P, size_t Size) noexcept;

// Allocator of pixel vectors: memory from AllocatePixelMemory, and elements
// made without a value (resize(n) leaves the new ones as they come), since
// the step after an allocation writes every pixel anyway.
template <class T>
struct TPixelAllocator {
    using value_type = T;  // The element type, as allocators name it.
    TPixelAllocator() = default;
    // Every such allocator shares one pool of blocks, so one of another
    // element type converts freely.
    template <class U>
    TPixelAllocator(const TPixelAllocator<U>&) noexcept {}

    // Room for N elements, left as they come; std::bad_alloc past the
    // address space or without memory.
    T* allocate(size_t N) {
        if (N > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocatePixelMemory(N * sizeof(T), false));
    }
    // Gives back the room of N elements that allocate(N) returned.
    void deallocate(T* P, size_t N) noexcept { ReleasePixelMemory(P, N * sizeof(T)); }

    // Makes an element without a value (default-initialised): a pixel the
    // next step writes.
    template <class U>
    void construct(U* P) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(P)) U;
    }
    // Makes an element from Args, as the vector's copies and inserts ask.
    template <class U, class... A>
    void construct(U* P, A&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }

    // Always equal: memory from one may be given back through another.
    friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) noexcept { return true; }
};

// A block of pixel bytes from AllocatePixelMemory held by any number of
// owners: a copy shares the bytes, and the block goes back when its last
// owner lets go. Whoever writes through Data() makes the bytes its own first
// (Unshare), so that the other owners keep seeing what they saw. Copies,
// moves and releases may run on any thread; the bytes themselves are not
// guarded.
class TPixelBlock {
public:
    TPixelBlock() noexcept = default;  // an empty block: no bytes, size 0
    // Shares Other's bytes.
    TPixelBlock(const TPixelBlock& Other) noexcept;
    // Takes Other's share; Other is empty afterwards.
    TPixelBlock(TPixelBlock&& Other) noexcept;
    // Lets go of this block's bytes and shares (takes) Other's.
    TPixelBlock& operator=(const TPixelBlock& Other) noexcept;
    TPixelBlock& operator=(TPixelBlock&& Other) noexcept;
    ~TPixelBlock();  // lets go of the bytes

    // A block of Size bytes of its own, every one 0 when Zeroed, otherwise
    // left as they come. Throws std::bad_alloc when there is no memory.
    static TPixelBlock Allocate(size_t Size, bool Zeroed);

    // The first byte; null for an empty block. Write only through a block
    // that is Unique().
    uint8_t* Data() const noexcept;
    // The bytes allocated; 0 for an empty block.
    size_t Size() const noexcept;
    // True when the block holds bytes.
    explicit operator bool() const noexcept { return FShared != nullptr; }
    // True when this is the only owner of the bytes (false for an empty block).
    bool Unique() const noexcept { return Owners() == 1; }
    // The owners of the bytes now; 0 for an empty block.
    long Owners() const noexcept;
    // Lets go of the bytes: the block is empty afterwards.
    void Reset() noexcept;
    // Exchanges the bytes of the two blocks; never throws.
    void Swap(TPixelBlock& Other) noexcept;
    // Makes the bytes this block's own: while other owners share them, a copy
    // of all Size() bytes (made in row bands) replaces them here. Throws
    // std::bad_alloc, with the block unchanged, when the copy cannot be had.
    void Unshare();

private:
    struct TShared;
    TShared* FShared = nullptr;
};

// 0xAARRGGBB words of a surface.
using TPixelWords = std::vector<uint32_t, TPixelAllocator<uint32_t>>;

}  // namespace platform

#pragma GCC visibility pop
