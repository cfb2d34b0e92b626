// What the tool says on standard error while it works: errors, notes, and a
// progress line that rewrites itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class TReporter {
public:
    // Quiet silences notes and progress (never errors). Progress shows the
    // line Status() describes, from half a second after StartProgress on,
    // refreshed ten times a second.
    TReporter(std::ostream& Err, bool Quiet, bool Progress);
    TReporter(const TReporter&) = delete;
    TReporter& operator=(const TReporter&) = delete;
    ~TReporter();

    // "glarion: MESSAGE" (Message a sentence, usually "FILE: ...").
    void Error(const std::string& Message);
    // "glarion: note: FILE: NOTE", unless quiet.
    void Note(const std::string& File, const std::string& Text);
    // "glarion: TEXT", unless quiet.
    void Say(const std::string& Text);

    bool ShowsProgress() const { return FProgress; }
    // Starts the progress line; Status is called on the reporter's own thread.
    void StartProgress(std::function<std::string()> Status);
    // Ends it, clearing the line.
    void StopProgress();

private:
    void Print(const std::string& Line);
    void ClearLine();
    void Tick();

    std::ostream& FErr;
    const bool FQuiet;
    const bool FProgress;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::function<std::string()> FStatus;
    std::thread FTicker;
    size_t FShown = 0;  // columns of the progress line on screen
};

// The progress line's account of one token: " 41%" for a token of one
// pass, ": pass 3/30, 41%" for one of several (30 asked for), the percentage
// the rows done of the pass at work. Pass counts from 1; the total is the one
// the token's arguments ask for, as its row of the operation table counts
// them (its passes stop early once the picture settles).
std::string PassProgress(const std::string& Token, int32_t Pass, int32_t RowsDone, int32_t Rows);

// The moment a run must stop by (--time-limit), checked between steps and
// from the operations' progress events.
class TDeadline {
public:
    explicit TDeadline(double Seconds);
    bool Set() const { return FSet; }
    bool Passed() const { return FSet && std::chrono::steady_clock::now() >= FAt; }
    // Throws ETimeLimit once the deadline has passed.
    void Check() const;
    double Seconds() const { return FSeconds; }
    std::chrono::steady_clock::time_point At() const { return FAt; }

private:
    bool FSet;
    double FSeconds;
    std::chrono::steady_clock::time_point FAt;
};

// The run went past --time-limit.
struct ETimeLimit : std::exception {
    const char* what() const noexcept override { return "time limit"; }
};

}  // namespace cli
