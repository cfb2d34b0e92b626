// The thread count that row bands use, and the pool of threads that runs
// the bands of the platform layer and of the component alike.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "rowbands.h"

namespace platform {

namespace {

// 0 until fixed by SetBandThreadCount or first read.
std::atomic<int32_t> gThreadCount{0};
std::atomic<int64_t> gBandThreshold{kBandThreshold};
std::atomic<int64_t> gPooledPasses{0};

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
        if (end != env && *end == '\0' && n >= 1) return n > kMaxThreads ? kMaxThreads : static_cast<int32_t>(n);
    }
    return std::min(CoreCount(), kMaxThreads);
}

// A job of the pool: bands 0 .. Bands - 1 of one call, claimed one at a
// time by its caller and by the workers that help it. It lives on the
// caller's stack; every field after Context is guarded by the pool's lock.
struct TJob {
    TBandFunction Fn;
    void* Context;
    int32_t Bands;
    int32_t Threads;  // the caller and its helpers at most
    int32_t Next = 0;
    int32_t Helpers = 0;  // workers running a band of this job now
    std::exception_ptr Failure;
};

// Worker threads shared by every caller. Each call is a job in a list of
// live jobs; its caller works through its bands, and idle workers take bands
// one at a time from whichever live job has the fewest helpers, so that two
// callers at once share the workers instead of the second running alone.
// Workers sleep in the kernel while there is nothing to take, so a busy
// machine loses no time to threads spinning in wait; a new job wakes only
// as many as it can use. A thread held up by other work on the machine
// claims few bands and a late one finds none. All the callers together and
// the workers helping them run no more bands at once than the thread count
// of the live jobs allows; a call from inside a band runs its bands inline.
class TBandPool {
public:
    static TBandPool& Instance() {
        // Never destroyed: workers may still wait on it while the program ends.
        static TBandPool* pool = new TBandPool;
        return *pool;
    }

    void Run(int32_t Bands, int32_t Threads, TBandFunction Fn, void* Context) {
        if (tInBand || Threads <= 1 || Bands <= 1) {
            RunInline(Bands, Fn, Context);
            return;
        }
        TJob job{Fn, Context, Bands, std::min(Threads, kMaxThreads), 0, 0, nullptr};
        std::unique_lock<std::mutex> lock(FLock);
        Grow(job.Threads - 1);
        FJobs.push_back(&job);
        ++FCallers;
        Wake(job);
        while (job.Next < job.Bands) RunBand(job, lock);
        // The last band is claimed; those the workers took may still run.
        Remove(job);
        FFinished.wait(lock, [&job] { return job.Helpers == 0; });
        --FCallers;
        if (job.Failure) std::rethrow_exception(job.Failure);
    }

    int64_t Wakeups() {
        const std::lock_guard<std::mutex> lock(FLock);
        return FWakeups;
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

    // Claims the next band of Job and runs it with the lock released. A
    // failure ends the claims: no further band of the job starts.
    void RunBand(TJob& Job, std::unique_lock<std::mutex>& Lock) {
        const int32_t band = Job.Next++;
        if (Job.Next == Job.Bands) Remove(Job);
        Lock.unlock();
        std::exception_ptr failure;
        tInBand = true;
        try {
            Job.Fn(Job.Context, band, Job.Bands);
        } catch (...) {
            failure = std::current_exception();
        }
        tInBand = false;
        Lock.lock();
        if (failure && !Job.Failure) {
            Job.Failure = failure;
            if (Job.Next < Job.Bands) {
                Job.Next = Job.Bands;
                Remove(Job);
            }
        }
    }

    void Remove(TJob& Job) {
        const auto at = std::find(FJobs.begin(), FJobs.end(), &Job);
        if (at != FJobs.end()) FJobs.erase(at);
    }

    // Workers that may run bands at once beside the callers: the largest
    // thread count among the live jobs, less one for each caller.
    int32_t HelperLimit() const {
        int32_t threads = 1;
        for (const TJob* j : FJobs) threads = std::max(threads, j->Threads);
        return threads - FCallers;
    }

    // The live job with a band to claim and a free helper's place that has
    // the fewest helpers, or null.
    TJob* Pick() const {
        if (FHelping >= HelperLimit()) return nullptr;
        TJob* best = nullptr;
        for (TJob* j : FJobs)
            if (j->Next < j->Bands && j->Helpers < j->Threads - 1 && (!best || j->Helpers < best->Helpers)) best = j;
        return best;
    }

    // Wakes as many sleeping workers as Job can use.
    void Wake(const TJob& Job) {
        int32_t n = std::min({FIdle, Job.Threads - 1, Job.Bands - 1, HelperLimit() - FHelping});
        for (; n > 0; --n) FWork.notify_one();
    }

    // Starts workers until there are Count.
    void Grow(int32_t Count) {
        while (FWorkers < Count) {
            std::thread([this] { WorkerLoop(); }).detach();
            ++FWorkers;
        }
    }

    void WorkerLoop() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            TJob* job = Pick();
            if (!job) {
                ++FIdle;
                FWork.wait(lock);
                --FIdle;
                ++FWakeups;
                continue;
            }
            ++job->Helpers;
            ++FHelping;
            RunBand(*job, lock);
            --FHelping;
            if (--job->Helpers == 0 && job->Next >= job->Bands) FFinished.notify_all();
        }
    }

    static thread_local bool tInBand;

    std::mutex FLock;
    std::condition_variable FWork;      // workers wait here for bands
    std::condition_variable FFinished;  // callers wait here for their helpers
    std::vector<TJob*> FJobs;           // live jobs with bands left to claim
    int32_t FWorkers = 0;
    int32_t FIdle = 0;     // workers asleep
    int32_t FHelping = 0;  // workers running a band
    int32_t FCallers = 0;  // calls in progress
    int64_t FWakeups = 0;
};

thread_local bool TBandPool::tInBand = false;
}  // namespace

void SetBandThreadCount(int32_t Count) {
    gThreadCount = Count >= 1 ? std::min(Count, kMaxThreads) : DefaultThreadCount();
}

int32_t BandThreadCount() {
    int32_t n = gThreadCount;
    if (n == 0) {
        n = DefaultThreadCount();
        gThreadCount = n;
    }
    return n;
}

int32_t BandThreadsFor(int64_t Pixels) {
    return Pixels < gBandThreshold.load(std::memory_order_relaxed) ? 1 : BandThreadCount();
}

void SetBandThreshold(int64_t Pixels) { gBandThreshold = Pixels >= 1 ? Pixels : kBandThreshold; }

void RunBands(int32_t Bands, int32_t Threads, TBandFunction Fn, void* Context) {
    if (Bands > 1 && Threads > 1) gPooledPasses.fetch_add(1, std::memory_order_relaxed);
    TBandPool::Instance().Run(Bands, Threads, Fn, Context);
}

int64_t PooledPasses() { return gPooledPasses.load(std::memory_order_relaxed); }

int64_t PoolWakeups() { return TBandPool::Instance().Wakeups(); }

}  // namespace platform
