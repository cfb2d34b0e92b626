#include "batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <glarion/glarion.h>

#include "picture.h"

namespace cli {

namespace {

struct TJob {
    std::string In, Out;
};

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
    // Every output is named, and every clash refused, before any work.
    std::vector<TJob> jobs;
    std::map<std::string, std::string> writer;  // OUT -> the IN that writes it
    for (const std::string& in : O.Inputs) {
        if (in == "-") throw EUsage("-: the batch form reads files, not standard input.");
        if (in.empty() || in.back() == '/') throw EUsage("'" + in + "': not a file name.");
        const std::string out = BatchOutput(O.OutDir, in, O.Save.Format);
        const auto [at, fresh] = writer.emplace(out, in);
        if (!fresh) throw EUsage(at->second + " and " + in + " would both write " + out + ".");
        jobs.push_back({in, out});
    }
    struct stat st {};
    const bool found = stat(O.OutDir.c_str(), &st) == 0;
    // errno tells only about a stat() that failed.
    if (!found || !S_ISDIR(st.st_mode)) {
        Report.Error(O.OutDir + ": " + (!found && errno == ENOENT ? "no such folder." : "is not a folder."));
        return 1;
    }

    // The threads are shared: as many files at once as there are threads (or
    // files), each with its share of the threads for its row bands.
    const int32_t threads = glarion::ThreadCount();
    const auto workers = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(threads), jobs.size()));
    glarion::SetThreadCount(std::max(1, threads / workers));

    std::atomic<size_t> next{0}, done{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (Report.ShowsProgress())
        Report.StartProgress([&] {
            const size_t finished = done;
            std::string s = std::to_string(finished) + "/" + std::to_string(jobs.size()) + " files";
            const double t = elapsed();
            if (finished > 0 && t > 0) {
                const double rate = static_cast<double>(finished) / t;
                s += ", " + Rate(rate) + " files/s, " + Duration(static_cast<double>(jobs.size() - finished) / rate) +
                     " left";
            }
            return s;
        });
    const TPictureRun run{O, Tokens, Report, Deadline};
    const auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            if (Deadline.Passed()) break;  // the rest are counted as not started
            const std::string error = ProcessPicture(jobs[i].In, jobs[i].Out, run, nullptr);
            if (!error.empty()) {
                Report.Error(error);
                ++failed;
            }
            ++done;
        }
    };
    std::vector<std::thread> pool;
    for (int32_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    Report.StopProgress();

    const size_t notStarted = jobs.size() - done;
    const size_t written = done - failed;
    std::string summary = std::to_string(jobs.size()) + (jobs.size() == 1 ? " file: " : " files: ") +
                          std::to_string(written) + " written";
    if (failed > 0) summary += ", " + std::to_string(failed.load()) + " failed";
    if (notStarted > 0) summary += ", " + std::to_string(notStarted) + " not started (--time-limit)";
    Report.Say(summary + " in " + Duration(elapsed()) + ".");
    return failed == 0 && notStarted == 0 ? 0 : 1;
}

}  // namespace cli
