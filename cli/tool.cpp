/*
 * Turns an argument list into one run of the tool and its exit status. RunTool reads the options,
 * answers the informational requests and conversions at once, and otherwise sets up the deadline,
 * the codecs' step check, the thread count and the reporter before it hands over to the single or
 * the batch form. Both forms parse their tokens before a picture is processed, so a mistyped token
 * costs no work. The step check and thread count are process-wide settings, held by scope objects
 * that undo them however the run ends. Usage errors travel as EUsage up to RunTool, while
 * RunSingle reports other failures itself and returns 1.
 */
#include "tool.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <ostream>
#include <sstream>
#include <system_error>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/version.h>

#include "batch.h"
#include "convert.h"
#include "options.h"
#include "picture.h"
#include "report.h"
#include "tokens.h"

namespace cli {

namespace {

// Adjacent literals are joined by the compiler, so GLARION_VERSION_STRING has to be a string
// literal.
constexpr const char* kVersion = "glarion " GLARION_VERSION_STRING;

// Puts the thread count back as it was when the run ends, for callers that
// run the tool in their own process.
class TThreadCountScope {
public:
    // FSaved is initialised before the body changes the count. A Count of 0 or less leaves the
    // setting alone.
    explicit TThreadCountScope(int32_t Count) : FSaved(glarion::ThreadCount()) {
        if (Count > 0) glarion::SetThreadCount(Count);
    }
    ~TThreadCountScope() { glarion::SetThreadCount(FSaved); }

private:
    int32_t FSaved;
};

// The codecs check the deadline between their steps (rows, scans, passes)
// while the run lasts.
class TStepCheckScope {
public:
    // The installed callback refers to Deadline rather than copying it, so the deadline must
    // outlive this object. Without a time limit nothing is installed.
    explicit TStepCheckScope(const TDeadline& Deadline) : FSet(Deadline.Set()) {
        if (FSet) imagefile::SetStepCheck([&Deadline] { Deadline.Check(); });
    }
    // Installs an empty check; one that was set before this scope is not brought back.
    ~TStepCheckScope() {
        if (FSet) imagefile::SetStepCheck({});
    }

private:
    bool FSet;
};

// First is the index of the first token: 2 after IN and OUT, 0 in the batch form.
std::vector<TParsedToken> ParseTokens(const std::vector<std::string>& Words, size_t First) {
    std::vector<TParsedToken> tokens;
    for (size_t i = First; i < Words.size(); ++i) {
        // Catches a misplaced option such as "--quiet" with a more useful hint than an unknown
        // token would give. A lone "-" and words containing "=" go on to ParseToken.
        if (Words[i].size() > 1 && Words[i][0] == '-' && Words[i].find('=') == std::string::npos)
            BadToken(Words[i], "options go before IN OUT (or the tokens of the batch form)");
        tokens.push_back(ParseToken(Words[i]));
    }
    return tokens;
}

void ListFormats(std::ostream& Out) {
    Out << "Format     Read   Write\n";
    for (const auto& f : imagefile::ImageFormats()) {
        std::string name = f.Name;
        // The test also guards the subtraction, which is unsigned and would wrap for a name longer
        // than 10 characters.
        if (name.size() < 10) name += std::string(10 - name.size(), ' ');
        Out << name << ' ' << (f.Read ? "yes  " : "no   ") << "  " << (f.Write ? "yes" : "no") << '\n';
    }
}

int RunSingle(const TOptions& O, TReporter& Report, const TDeadline& Deadline) {
    if (O.Words.size() < 2) throw EUsage("expected IN OUT [TOKEN...].");
    const std::string& in = O.Words[0];
    const std::string& out = O.Words[1];
    // Every token is parsed before any file is read.
    const std::vector<TParsedToken> tokens = ParseTokens(O.Words, 2);
    // Standard output has no file extension to take a format from. This is thrown as a usage
    // error, status 2, whereas a refused output format below returns 1.
    if (out == "-" && O.Save.Format.empty()) throw EUsage("-: writing standard output needs --format EXT.");
    CheckEncoderOptions(out, O);
    if (out != "-") {
        const std::string refused = OutputFormatProblem(out, O.Save.Format);
        if (!refused.empty()) {
            Report.Error(refused);
            return 1;
        }
    }
    TPictureProgress progress;
    if (Report.ShowsProgress())
        Report.StartProgress([&] {
            // Step is read once, so the tests and the index below work on the same value even if
            // it changes meanwhile. Negative means reading, and the token count or more means
            // writing; with three tokens, step 1 shows "(2/3)".
            const int32_t step = progress.Step;
            if (step < 0) return in + ": reading";
            if (step >= static_cast<int32_t>(tokens.size())) return in + ": writing " + out;
            const std::string& token = tokens[static_cast<size_t>(step)].Text;
            return in + ": " + token + " (" + std::to_string(step + 1) + "/" + std::to_string(tokens.size()) + ")" +
                   PassProgress(token, progress.Pass, progress.RowsDone, progress.Rows);
        });
    const std::string error = ProcessPicture(in, out, {O, tokens, Report, Deadline}, &progress);
    // Comes before the error is printed and before the locals the progress callback refers to go
    // away.
    Report.StopProgress();
    if (error.empty()) return 0;
    Report.Error(error);
    return 1;
}

// Writes Text to standard output (Out) and flushes it: a write that fails
// (a full disk, a closed descriptor) fails the run with the system's words.
int Emit(const std::string& Text, int Status, std::ostream& Out, std::ostream& Err) {
    // Cleared first because a stream can fail without setting errno, and a stale value would then
    // name the wrong cause.
    errno = 0;
    if (Out << Text << std::flush) return Status;
    // Saved before anything is written to Err, which may change errno.
    const int e = errno;
    Err << "glarion: standard output: " << (e != 0 ? std::generic_category().message(e) : "the write failed") << ".\n";
    return 1;
}

}  // namespace

int RunTool(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    try {
        const TOptions o = ReadCommandLine(Args);
        // Listings and conversion results are gathered here and written in one go by Emit, so a
        // failed write can still change the status.
        std::ostringstream text;
        switch (o.Info) {
            case TOptions::TInfo::Help: return Emit(HelpText(), 0, Out, Err);
            case TOptions::TInfo::Version: return Emit(std::string(kVersion) + "\n", 0, Out, Err);
            case TOptions::TInfo::ListFormats: ListFormats(text); return Emit(text.str(), 0, Out, Err);
            case TOptions::TInfo::None: break;
        }
        if (o.Convert) {
            const int status = RunConvert(o.Words, text, Err);
            return Emit(text.str(), status, Out, Err);
        }
        // The order matters: locals are destroyed in reverse, so the step check is removed before
        // the deadline it refers to.
        const TDeadline deadline(o.TimeLimit);
        const TStepCheckScope steps(deadline);
        const TThreadCountScope threads(o.Threads);
        // Comparing addresses tells the real std::cerr from a stream passed in by a caller, which
        // gets no automatic progress even when descriptor 2 is a terminal.
        const bool terminal = &Err == &std::cerr && isatty(STDERR_FILENO);
        TReporter report(Err, o.Quiet, o.Progress || terminal);
        // Without an output directory the first two words are IN and OUT; with one, every word is
        // a token.
        if (o.OutDir.empty()) return RunSingle(o, report, deadline);
        return RunBatch(o, ParseTokens(o.Words, 0), report, deadline);
    } catch (const EUsage& e) {
        // The scopes inside the try block have already ended here, so the thread count is back
        // before the message is written.
        Err << "glarion: " << e.what() << "\nTry 'glarion --help'.\n";
        return 2;
    }
}

}  // namespace cli
