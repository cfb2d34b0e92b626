#include "batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>

#include <glarion/glarion.h>

#include "budget.h"
#include "picture.h"

namespace cli {

namespace {

struct TJob {
    std::string In, Out;
    // Why the job fails without being started; "" for a job to run.
    std::string Refused = {};
};

using TFileId = std::pair<dev_t, ino_t>;

// The file Path names, through links; false when there is none.
bool Identify(const std::string& Path, TFileId& Id) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return false;
    Id = {st.st_dev, st.st_ino};
    return true;
}

std::string RealPath(const std::string& Path) {
    char* real = ::realpath(Path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string s = real;
    std::free(real);
    return s;
}

// Every output named, and every clash refused before any work: two inputs
// whose outputs have one name, or whose outputs are one file through links,
// and an output that is another job's input (it could be overwritten before
// that job reads it).
std::vector<TJob> PlanJobs(const TOptions& O) {
    std::vector<TJob> jobs;
    std::map<std::string, std::string> named;  // OUT -> the IN that writes it
    for (const std::string& in : O.Inputs) {
        if (in == "-") throw EUsage("-: the batch form reads files, not standard input.");
        if (in.empty() || in.back() == '/') throw EUsage("'" + in + "': not a file name.");
        const std::string out = BatchOutput(O.OutDir, in, O.Save.Format);
        CheckEncoderOptions(out, O);
        const auto [at, fresh] = named.emplace(out, in);
        if (!fresh) throw EUsage(at->second + " and " + in + " would both write " + out + ".");
        jobs.push_back({in, out});
    }
    return jobs;
}

void RefuseAliases(const std::vector<TJob>& Jobs) {
    std::map<TFileId, size_t> outputs, inputs;  // file -> its job
    TFileId id;
    for (size_t i = 0; i < Jobs.size(); ++i)
        if (Identify(Jobs[i].In, id)) inputs.emplace(id, i);
    for (size_t i = 0; i < Jobs.size(); ++i) {
        if (!Identify(Jobs[i].Out, id)) continue;
        const auto [at, fresh] = outputs.emplace(id, i);
        if (!fresh)
            throw EUsage(Jobs[at->second].In + " and " + Jobs[i].In + " would both write one file (" +
                         Jobs[at->second].Out + " and " + Jobs[i].Out + " are the same file).");
        const auto reader = inputs.find(id);
        if (reader != inputs.end() && reader->second != i)
            throw EUsage(Jobs[i].In + " would write " + Jobs[i].Out + ", which is the input " +
                         Jobs[reader->second].In + ".");
    }
}

// A link in DIR to a file outside it is not written through: that job fails.
void RefuseLinksOutside(std::vector<TJob>& Jobs, const std::string& Dir) {
    const std::string inside = RealPath(Dir) + "/";
    for (TJob& job : Jobs) {
        struct stat st {};
        if (::lstat(job.Out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        const std::string target = RealPath(job.Out);
        if (!target.empty() && target.rfind(inside, 0) != 0)
            job.Refused = job.Out + ": is a link to a file outside " + Dir + "; it is left as it is.";
    }
}

std::string Rate(double FilesPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, FilesPerSecond < 10 ? "%.1f" : "%.0f", FilesPerSecond);
    return text;
}

std::string Duration(double S) {
    const auto s = static_cast<int64_t>(S + 0.5);
    if (s < 60) return std::to_string(s) + " s";
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

// What the workers share while they run the jobs.
struct TBatchRun {
    const std::vector<TJob>& Jobs;
    const TPictureRun& Picture;
    TMemoryBudget Budget;
    std::atomic<size_t> Next{0}, Done{0}, Failed{0};
};

void Work(TBatchRun& B) {
    const TPictureRun& run = B.Picture;
    for (size_t i; (i = B.Next++) < B.Jobs.size();) {
        if (run.Deadline.Passed()) break;  // the rest are counted as not started
        const TJob& job = B.Jobs[i];
        std::string error = job.Refused;
        if (error.empty()) {
            const TBudgetShare share(B.Budget, PictureCost(job.In, job.Out, run.Options.Save.Format, run.Tokens, run.Options.MaxPixels));
            if (run.Deadline.Passed()) break;
            error = ProcessPicture(job.In, job.Out, run, nullptr);
        }
        if (!error.empty()) {
            run.Report.Error(error);
            ++B.Failed;
        }
        ++B.Done;
    }
}

std::string Summary(const TBatchRun& B, double Seconds) {
    const size_t total = B.Jobs.size(), done = B.Done, failed = B.Failed;
    std::string s = std::to_string(total) + (total == 1 ? " file: " : " files: ") + std::to_string(done - failed) +
                    " written";
    if (failed > 0) s += ", " + std::to_string(failed) + " failed";
    if (done < total) s += ", " + std::to_string(total - done) + " not started (--time-limit)";
    return s + " in " + Duration(Seconds) + ".";
}

}  // namespace

std::string BatchOutput(const std::string& Dir, const std::string& In, const std::string& Format) {
    std::string name = In.substr(In.rfind('/') == std::string::npos ? 0 : In.rfind('/') + 1);
    if (!Format.empty()) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.erase(dot);
        name += "." + Format;
    }
    return Dir + (Dir.back() == '/' ? "" : "/") + name;
}

int RunBatch(const TOptions& O, const std::vector<TParsedToken>& Tokens, TReporter& Report,
             const TDeadline& Deadline) {
    std::vector<TJob> jobs = PlanJobs(O);
    struct stat st {};
    const bool found = stat(O.OutDir.c_str(), &st) == 0;
    // errno tells only about a stat() that failed.
    if (!found || !S_ISDIR(st.st_mode)) {
        Report.Error(O.OutDir + ": " + (!found && errno == ENOENT ? "no such folder." : "is not a folder."));
        return 1;
    }
    RefuseAliases(jobs);
    RefuseLinksOutside(jobs, O.OutDir);

    // The threads are shared: as many files at once as there are threads (or
    // files), no more than the memory budget holds; the component's pool
    // lends the threads the files leave free to the row bands of whichever
    // files are in an operation.
    const int32_t threads = glarion::ThreadCount();
    const auto workers = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(threads), jobs.size()));

    const TPictureRun picture{O, Tokens, Report, Deadline};
    TBatchRun run{jobs, picture, TMemoryBudget(O.Memory > 0 ? O.Memory : DefaultMemoryBudget())};
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (Report.ShowsProgress())
        Report.StartProgress([&] {
            const size_t finished = run.Done;
            std::string s = std::to_string(finished) + "/" + std::to_string(jobs.size()) + " files";
            const double t = elapsed();
            if (finished > 0 && t > 0) {
                const double rate = static_cast<double>(finished) / t;
                s += ", " + Rate(rate) + " files/s, " + Duration(static_cast<double>(jobs.size() - finished) / rate) +
                     " left";
            }
            return s;
        });
    std::vector<std::thread> pool;
    for (int32_t w = 1; w < workers; ++w) pool.emplace_back([&run] { Work(run); });
    Work(run);
    for (auto& t : pool) t.join();
    Report.StopProgress();
    Report.Say(Summary(run, elapsed()));
    return run.Failed == 0 && run.Done == jobs.size() ? 0 : 1;
}

}  // namespace cli
