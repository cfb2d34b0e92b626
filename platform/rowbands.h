// Row bands: whole-picture loops split into bands of rows that a pool of
// threads runs, shared by the platform layer (its conversions and copies)
// and the component above it. Private to the two libraries and their
// tests: not installed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

// Exported from a shared platform library for the component above it.
#pragma GCC visibility push(default)

namespace platform {

// Pictures with fewer pixels than this stay on the calling thread: starting
// threads would cost more than it saves. Tests may lower it
// (SetBandThreshold).
constexpr int64_t kBandThreshold = 256 * 1024;

// The most threads any setting gives: the environment, the component's
// SetThreadCount and the tool's --threads alike.
constexpr int32_t kMaxThreads = 1024;

// The thread count of the bands: Count >= 1 fixes it (capped at
// kMaxThreads), 0 or less restores the default (GLARION_THREADS when it
// holds a positive number, otherwise every core).
void SetBandThreadCount(int32_t Count);
int32_t BandThreadCount();

// Pictures of at least Pixels pixels split their loops into row bands on
// several threads; 0 or less restores kBandThreshold.
void SetBandThreshold(int64_t Pixels);

// Threads a loop over Pixels pixels uses: 1 below the band threshold,
// otherwise BandThreadCount().
int32_t BandThreadsFor(int64_t Pixels);

// Band Band of Bands of the job that Context describes.
using TBandFunction = void (*)(void* Context, int32_t Band, int32_t Bands);

// Runs Fn for bands 0 .. Bands - 1 on up to Threads threads, the calling
// thread among them, each band once; returns when every band is done and
// passes on the first exception a band threw. After a failure no band of
// the job starts.
void RunBands(int32_t Bands, int32_t Threads, TBandFunction Fn, void* Context);

// Loops the pool has run as several bands for several threads, and the
// times a worker has woken, since the program started (for tests).
int64_t PooledPasses();
int64_t PoolWakeups();

// The most work (pixels, or pixels times taps) one band of ForEachBand holds
// when the rows allow more bands.
constexpr int64_t kBandWork = int64_t{1} << 24;

// How ForEachBand splits rows 0 .. Rows - 1: Count consecutive bands on
// Threads threads, band B holding the rows First(B) .. First(B + 1) - 1.
// Count never exceeds Rows, so no band is empty.
struct TBandPlan {
    int32_t Rows = 0;
    int32_t Count = 1;
    int32_t Threads = 1;
    int32_t First(int32_t Band) const { return static_cast<int32_t>(int64_t{Rows} * Band / Count); }
    // The band whose first row is Row.
    int32_t BandOf(int32_t Row) const {
        return static_cast<int32_t>((int64_t{Row} * Count + Rows - 1) / std::max(Rows, int32_t{1}));
    }
};

// The bands of a loop over Rows rows of PixelsPerRow pixels each: one band on
// the calling thread for a small picture, otherwise eight bands a thread,
// and more when a band would hold more than kBandWork of work (PixelsPerRow
// counts a large kernel's taps), so that a band stays within milliseconds
// and a stop thrown from Done (a time limit) is heard soon.
inline TBandPlan PlanBands(int32_t Rows, int64_t PixelsPerRow) {
    const int32_t rows = std::max(Rows, int32_t{0});
    const int32_t threads = BandThreadsFor(int64_t{rows} * PixelsPerRow);
    if (threads <= 1 || rows < 2) return {rows, 1, 1};
    const double work = double(rows) * double(PixelsPerRow) / double(kBandWork);
    const auto bands = static_cast<int32_t>(std::min<double>(rows, std::max<double>(8.0 * threads, work)));
    return {rows, bands, threads};
}

// Calls Fn(First, Last) for each band [First, Last) of Plan, on several
// threads when the plan has several bands. Each row belongs to exactly one
// band; an Fn that reads the unchanged source and writes only the rows of
// its band gives the same bytes on one thread as on many. The bands are
// handed out as threads become free, so that a thread held up by other work
// on the machine delays little. Once Fn (or Done) throws, no further band
// starts, and the first exception is passed on after the bands running have
// finished. Done(Rows done) is called on the calling thread after each band
// it ran.
template <class F, class FDone>
void ForEachBand(const TBandPlan& Plan, F&& Fn, FDone&& Done) {
    if (Plan.Rows <= 0) return;
    if (Plan.Count <= 1) {
        Fn(int32_t{0}, Plan.Rows);
        return;
    }
    // The job's state, shared by the threads of its bands.
    struct TJob {
        F& Fn;
        FDone& Done;
        const TBandPlan& Plan;
        std::thread::id Caller;
        std::atomic<bool> Failed{false};
        std::atomic<int32_t> RowsDone{0};
    } job{Fn, Done, Plan, std::this_thread::get_id()};
    RunBands(Plan.Count, Plan.Threads, [](void* Context, int32_t Band, int32_t) {
        auto& j = *static_cast<TJob*>(Context);
        if (j.Failed.load(std::memory_order_relaxed)) return;
        const int32_t first = j.Plan.First(Band), last = j.Plan.First(Band + 1);
        try {
            j.Fn(first, last);
            const int32_t rows = j.RowsDone.fetch_add(last - first, std::memory_order_relaxed) + (last - first);
            if (std::this_thread::get_id() == j.Caller) j.Done(rows);
        } catch (...) {
            j.Failed.store(true, std::memory_order_relaxed);
            throw;
        }
    }, &job);
}

// ForEachBand over the bands PlanBands gives.
template <class F, class FDone>
void ForEachBand(int32_t Rows, int64_t PixelsPerRow, F&& Fn, FDone&& Done) {
    ForEachBand(PlanBands(Rows, PixelsPerRow), Fn, Done);
}

// ForEachBand with nothing to hear of the bands done.
template <class F>
void ForEachBand(int32_t Rows, int64_t PixelsPerRow, F&& Fn) {
    ForEachBand(Rows, PixelsPerRow, Fn, [](int32_t) {});
}

}  // namespace platform

#pragma GCC visibility pop
