// The built glarion tool as a child process set up as a hostile caller
// would: a standard descriptor closed, standard input a pipe that never
// ends or never brings anything, a signal sent while it works; with its
// exit status, standard error, wall time and peak memory.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace childtest {

namespace fs = std::filesystem;

struct TSetup {
    std::vector<std::string> Args;
    fs::path Cwd = fs::current_path();
    // Standard input: a file ("" for /dev/null), or the output of the shell
    // command Feed, or (Waiting) a pipe nobody writes to.
    std::string In = {};
    std::string Feed = {};
    bool Waiting = false;
    std::string Out = "/dev/null";  // standard output
    int Closed = -1;                // 0, 1 or 2: that descriptor left closed
    // Polled every millisecond while the tool runs; once it returns true,
    // Signal is sent to the tool (one time).
    std::function<bool()> When = {};
    int Signal = 0;
};

struct TResult {
    int Status;  // the exit status, or minus the signal that ended the tool
    std::string Err;
    double Seconds;
    long PeakKiB;  // the most memory the tool held (its maximum resident set)
    bool Signalled = false;  // When came true and Signal was sent
};

// Starts /bin/sh -c Command with its standard output on a new pipe; returns
// the pipe's reading end and the shell's process id.
inline int StartFeed(const std::string& Command, pid_t& Pid) {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    Pid = ::fork();
    if (Pid == 0) {
        ::setpgid(0, 0);  // a group of its own, ended whole
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl("/bin/sh", "sh", "-c", Command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(Pid, Pid);  // set on both sides, whichever runs first
    ::close(ends[1]);
    return ends[0];
}

// In the child: the descriptors as Setup asks, then the tool.
[[noreturn]] inline void ExecTool(const TSetup& S, int Input, const fs::path& ErrFile, std::vector<char*>& Argv) {
    const int in = Input >= 0 ? Input : ::open(S.In.empty() ? "/dev/null" : S.In.c_str(), O_RDONLY);
    const int out = ::open(S.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const int fd : {in, out, err})
        if (fd > 2) ::close(fd);
    if (S.Closed >= 0) ::close(S.Closed);
    if (::chdir(S.Cwd.c_str()) != 0) ::_exit(126);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
}

inline TResult RunChild(const TSetup& S) {
    const fs::path errFile = fs::temp_directory_path() / ("glarion-child-err-" + std::to_string(::getpid()));
    std::vector<std::string> words = S.Args;
    std::string tool = GLARION_TOOL;
    std::vector<char*> argv{tool.data()};
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t feeder = -1;
    int input = -1, waitingEnd = -1;
    if (!S.Feed.empty()) {
        input = StartFeed(S.Feed, feeder);
    } else if (S.Waiting) {
        int ends[2];
        if (::pipe(ends) == 0) {
            input = ends[0];
            waitingEnd = ends[1];
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (waitingEnd >= 0) ::close(waitingEnd);
        ExecTool(S, input, errFile, argv);
    }
    if (input >= 0) ::close(input);
    int status = 0;
    rusage usage{};
    bool signalled = false;
    while (::wait4(pid, &status, S.When ? WNOHANG : 0, &usage) == 0) {
        if (!signalled && S.When()) {
            ::kill(pid, S.Signal);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waitingEnd >= 0) ::close(waitingEnd);
    if (feeder > 0) {
        ::kill(-feeder, SIGKILL);
        ::waitpid(feeder, nullptr, 0);
    }
    std::ifstream f(errFile, std::ios::binary);
    std::string err{std::istreambuf_iterator<char>(f), {}};
    fs::remove(errFile);
    const int code = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    return {code, err, seconds, usage.ru_maxrss, signalled};
}

}  // namespace childtest
