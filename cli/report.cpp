/*
 * Writes the tool's messages and progress line to one stream, and keeps the run's deadline.
 * Messages and the ticker thread share FLock: a message wipes the progress line and prints itself,
 * and the ticker draws the line anew at its next turn. FShown carries the line's width between
 * them. StopProgress ends the thread, and the destructor calls it too.
 */
#include "report.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "tokens.h"

namespace cli {

namespace {

// The passes a token asks for, as its operation counts them, or 0 when it
// makes one pass (or a number only the picture decides).
int64_t PlannedPasses(const std::string& Token) {
    const size_t eq = Token.find('=');
    const glarion::TOperation* op = glarion::FindOperation(Token.substr(0, eq));
    if (!op || !op->Passes || eq == std::string::npos) return 0;
    try {
        return op->Passes(glarion::ParseArguments(*op, SplitArgs(Token.substr(eq + 1))));
    } catch (const glarion::EGlarionArgument&) {
        return 0;
    }
}

}  // namespace

std::string PassProgress(const std::string& Token, int32_t Pass, int32_t RowsDone, int32_t Rows) {
    // Widened first, since RowsDone * 100 overflows 32 bits from 21,474,837 rows on; 123 of 300
    // rows gives 41.
    const int percent = Rows > 0 ? static_cast<int>(int64_t{RowsDone} * 100 / Rows) : 0;
    const int64_t planned = PlannedPasses(Token);
    std::string text;
    if (planned > 1) {
        text = ": pass " + std::to_string(std::max(Pass, 1)) + "/" + std::to_string(planned) + ",";
    } else if (Pass > 1) {
        text = ": pass " + std::to_string(Pass) + ",";
    }
    text += ' ';
    text += std::to_string(percent);
    text += '%';
    return text;
}

TReporter::TReporter(std::ostream& Err, bool Quiet, bool Progress)
    : FErr(Err), FQuiet(Quiet), FProgress(Progress && !Quiet) {}

TReporter::~TReporter() { StopProgress(); }

// The caller must hold FLock.
void TReporter::ClearLine() {
    if (FShown == 0) return;
    FErr << '\r' << std::string(FShown, ' ') << '\r';
    FShown = 0;
}

void TReporter::Print(const std::string& Line) {
    std::lock_guard<std::mutex> hold(FLock);
    ClearLine();
    FErr << Line << '\n' << std::flush;
}

void TReporter::Error(const std::string& Message) { Print("glarion: " + Message); }

void TReporter::Note(const std::string& File, const std::string& Text) {
    if (!FQuiet) Print("glarion: note: " + File + ": " + Text);
}

void TReporter::Say(const std::string& Text) {
    if (!FQuiet) Print("glarion: " + Text);
}

void TReporter::StartProgress(std::function<std::string()> Status) {
    if (!FProgress || FTicker.joinable()) return;
    FStatus = std::move(Status);
    FStop = false;
    FTicker = std::thread([this] { Tick(); });
}

void TReporter::StopProgress() {
    if (!FTicker.joinable()) return;
    {
        // Set under the lock, so the ticker cannot miss it between testing FStop and going to
        // sleep. The join comes after unlocking, since the ticker needs FLock to wake.
        std::lock_guard<std::mutex> hold(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FTicker.join();
    std::lock_guard<std::mutex> hold(FLock);
    ClearLine();
    FErr << std::flush;
}

void TReporter::Tick() {
    using namespace std::chrono_literals;
    std::unique_lock<std::mutex> hold(FLock);
    // Work that ends within half a second shows no line at all.
    if (FWake.wait_for(hold, 500ms, [this] { return FStop; })) return;
    do {
        // FStatus runs with FLock held, so it must not call Error, Note or Say, which take the
        // same lock.
        const std::string line = "glarion: " + FStatus();
        const size_t columns = line.size();
        FErr << '\r' << line;
        // A shorter line would leave the old one's tail: going from 20 columns to 17 writes 3
        // spaces, then 3 backspaces.
        if (columns < FShown) FErr << std::string(FShown - columns, ' ') << std::string(FShown - columns, '\b');
        FErr << std::flush;
        FShown = columns;
    } while (!FWake.wait_for(hold, 100ms, [this] { return FStop; }));
}

// A limit of 0 or less leaves FSet false, and the deadline then never passes, whatever FAt holds.
TDeadline::TDeadline(double Seconds)
    : FSet(Seconds > 0),
      FSeconds(Seconds),
      FAt(std::chrono::steady_clock::now() +
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(Seconds))) {}

void TDeadline::Check() const {
    if (Passed()) throw ETimeLimit();
}

}  // namespace cli
