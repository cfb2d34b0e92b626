/*
 * Reads a descriptor to its end into one growing heap block, bounded by a byte limit and a
 * deadline. ReadInput repeats three steps: Grow makes room, AwaitData polls until there is
 * something to read, and read() appends at Size. Room must exist before each read, because a read
 * of zero bytes would look like the end of the input.
 */
#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <new>
#include <system_error>

#include <glarion/imagefile.h>

namespace cli {

namespace {

constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();
constexpr int64_t kSideDataBytes = int64_t{64} << 20;
constexpr int64_t kBytesPerPixel = 32;

// Milliseconds poll() may wait: until the deadline, or without end.
int WaitMilliseconds(const TDeadline& Deadline) {
    if (!Deadline.Set()) return -1;
    const auto left = Deadline.At() - std::chrono::steady_clock::now();
    // Rounding up keeps the last fraction of a millisecond from becoming a wait of 0 that spins:
    // 0.3 ms waits 1 ms. The clamp makes a passed deadline 0 and caps a wait at one second, after
    // which AwaitData checks again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, 1000));
}

// Waits until Fd has data (or has ended), checking the deadline meanwhile.
void AwaitData(int Fd, const TDeadline& Deadline, const std::string& Name) {
    for (;;) {
        Deadline.Check();
        pollfd p{Fd, POLLIN, 0};
        const int n = ::poll(&p, 1, WaitMilliseconds(Deadline));
        if (n > 0) return;
        if (n < 0 && errno != EINTR) throw imagefile::EImageFile(Name, std::generic_category().message(errno));
    }
}

// Gives Bytes room for at least one more read, up to Limit + 1 bytes in all.
void Grow(TInputBytes& Bytes, size_t& Capacity, size_t Limit) {
    if (Capacity - Bytes.Size >= 65536) return;
    // The byte past Limit tells an input of exactly Limit bytes from a longer one. ReadInput stops
    // once Size exceeds Limit, so even at this largest capacity one byte is free.
    const size_t capacity = std::min(std::max<size_t>(Capacity * 2, 1 << 20), Limit + 1);
    void* p = std::realloc(Bytes.Data.get(), capacity);
    // After a failure Bytes still owns the old block and frees it. After a success the old pointer
    // is dead, so it is released rather than freed before the new one is set.
    if (p == nullptr) throw std::bad_alloc();
    (void)Bytes.Data.release();
    Bytes.Data.reset(static_cast<uint8_t*>(p));
    Capacity = capacity;
}

}  // namespace

int64_t InputLimit(int64_t MaxPixels) {
    // Comparing through a division keeps the product below from overflowing; from 65,011,711
    // pixels on, the cap applies.
    if (MaxPixels >= (kMaxFileBytes - kSideDataBytes) / kBytesPerPixel) return kMaxFileBytes;
    return MaxPixels * kBytesPerPixel + kSideDataBytes;
}

TInputBytes ReadInput(int Fd, int64_t Limit, const TDeadline& Deadline, const std::string& Name) {
    TInputBytes bytes;
    size_t capacity = 0;
    const auto limit = static_cast<size_t>(Limit);
    for (;;) {
        Grow(bytes, capacity, limit);
        AwaitData(Fd, Deadline, Name);
        const ssize_t n = ::read(Fd, bytes.Data.get() + bytes.Size, capacity - bytes.Size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw imagefile::EImageFile(Name, std::generic_category().message(errno));
        }
        bytes.Size += static_cast<size_t>(n);
        if (bytes.Size > limit) throw imagefile::EImageFile(Name, "the file is too large");
    }
    if (bytes.Size == 0) throw imagefile::EImageFile(Name, "the input is empty");
    return bytes;
}

}  // namespace cli
