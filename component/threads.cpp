// The thread count that row bands use, and the pool of threads that runs
// the bands.
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <glarion/glarion.h>
#include "operation.h"
#include "testing.h"

namespace glarion {

namespace {

// 0 until fixed by SetThreadCount or first read.
std::atomic<int32_t> gThreadCount{0};
std::atomic<int64_t> gBandThreshold{kBandThreshold};

int32_t CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int32_t>(n) : 1;
}

int32_t DefaultThreadCount() {
    if (const char* env = std::getenv("GLARION_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1) return n > 1024 ? 1024 : static_cast<int32_t>(n);
    }
    return CoreCount();
}

// Threads that sleep in the kernel while there is no work, so that a busy
// machine loses no time to threads spinning in wait. A job is a number of
// bands; the calling thread works on them too, and every thread takes the
// next unclaimed band until none is left, so a thread that the machine
// holds up claims few bands and a late one finds none. One job runs at a
// time: a call from another thread while a job runs, or from inside a
// band, runs its bands on its own thread.
class TBandPool {
public:
    static TBandPool& Instance() {
        // Never destroyed: workers may still wait on it while the program ends.
        static TBandPool* pool = new TBandPool;
        return *pool;
    }

    void Run(int32_t Bands, int32_t Threads, TBandFunction Fn, void* Context) {
        if (tInBand) {
            RunInline(Bands, Fn, Context);
            return;
        }
        std::unique_lock<std::mutex> lock(FJobLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            RunInline(Bands, Fn, Context);
            return;
        }
        Grow(Threads - 1);
        FFunction = Fn;
        FContext = Context;
        FFailure = nullptr;
        FDone.store(0, std::memory_order_relaxed);
        FSeats.store(Threads - 1, std::memory_order_relaxed);
        // Publishes the job: the band count, and the next band to claim (0).
        FClaims.store(static_cast<uint64_t>(Bands) << 32, std::memory_order_release);
        FWake.fetch_add(1, std::memory_order_release);
        FWake.notify_all();
        Work();
        // Bands claimed by other threads may still be running.
        for (int32_t done = FDone.load(std::memory_order_acquire); done != Bands;
             done = FDone.load(std::memory_order_acquire))
            FDone.wait(done, std::memory_order_acquire);
        const std::exception_ptr failure = FFailure;
        FFailure = nullptr;
        if (failure) std::rethrow_exception(failure);
    }

private:
    TBandPool() = default;

    static void RunInline(int32_t Bands, TBandFunction Fn, void* Context) {
        std::exception_ptr failure;
        for (int32_t b = 0; b < Bands; ++b) {
            try {
                Fn(Context, b, Bands);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }

    // Starts workers until there are Count.
    void Grow(int32_t Count) {
        while (static_cast<int32_t>(FWorkers.size()) < Count) {
            FWorkers.emplace_back([this] { WorkerLoop(); });
            FWorkers.back().detach();
        }
    }

    void WorkerLoop() {
        uint32_t seen = 0;
        for (;;) {
            FWake.wait(seen, std::memory_order_acquire);
            seen = FWake.load(std::memory_order_acquire);
            // Only as many workers as the job asked for take part.
            if (FSeats.fetch_sub(1, std::memory_order_acq_rel) <= 0) continue;
            Work();
        }
    }

    // Claims and runs bands until none is left. A successful claim keeps the
    // job alive (it cannot finish before the band is done), so the function
    // and context read after it belong to the claimed band's job.
    void Work() {
        uint64_t claims = FClaims.load(std::memory_order_acquire);
        for (;;) {
            const auto bands = static_cast<int32_t>(claims >> 32);
            const auto next = static_cast<int32_t>(claims & 0xFFFFFFFFu);
            if (next >= bands) return;
            if (!FClaims.compare_exchange_weak(claims, claims + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
                continue;
            tInBand = true;
            try {
                FFunction(FContext, next, bands);
            } catch (...) {
                const std::lock_guard<std::mutex> guard(FFailureLock);
                if (!FFailure) FFailure = std::current_exception();
            }
            tInBand = false;
            if (FDone.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) FDone.notify_all();
            claims = FClaims.load(std::memory_order_acquire);
        }
    }

    static thread_local bool tInBand;

    std::mutex FJobLock;
    std::vector<std::thread> FWorkers;
    TBandFunction FFunction = nullptr;
    void* FContext = nullptr;
    std::mutex FFailureLock;
    std::exception_ptr FFailure;
    std::atomic<uint64_t> FClaims{0};
    std::atomic<int32_t> FDone{0};
    std::atomic<int32_t> FSeats{0};
    std::atomic<uint32_t> FWake{0};
};

thread_local bool TBandPool::tInBand = false;

}  // namespace

void SetThreadCount(int32_t Count) { gThreadCount = Count >= 1 ? Count : DefaultThreadCount(); }

int32_t ThreadCount() {
    int32_t n = gThreadCount;
    if (n == 0) {
        n = DefaultThreadCount();
        gThreadCount = n;
    }
    return n;
}

thread_local const TProgressEvent* gActiveProgress = nullptr;

int32_t BandThreadsFor(int64_t Pixels) {
    return Pixels < gBandThreshold.load(std::memory_order_relaxed) ? 1 : ThreadCount();
}

void SetBandThreshold(int64_t Pixels) { gBandThreshold = Pixels >= 1 ? Pixels : kBandThreshold; }

void RunBands(int32_t Bands, int32_t Threads, TBandFunction Fn, void* Context) {
    TBandPool::Instance().Run(Bands, Threads, Fn, Context);
}

}  // namespace glarion
