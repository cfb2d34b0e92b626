// One picture through the tool: read IN, apply the tokens with the alpha
// channel carried beside the work buffer, write OUT.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "report.h"
#include "tokens.h"

namespace cli {

// Where the work on one picture stands, for the progress line: Step is the
// token being applied (-1 while reading, the token count while writing),
// Pass the token's pass at work (from 1; 0 before the first), RowsDone of
// Rows the share of that pass.
struct TPictureProgress {
    std::atomic<int32_t> Step{-1};
    std::atomic<int32_t> Pass{0};
    std::atomic<int32_t> RowsDone{0};
    std::atomic<int32_t> Rows{0};
};

struct TPictureRun {
    const TOptions& Options;
    const std::vector<TParsedToken>& Tokens;
    TReporter& Report;
    const TDeadline& Deadline;
};

// Processes IN into OUT ("-" for standard input or output). Returns "" on
// success, otherwise the error as the sentence to print after "glarion: ".
// Notes go to the reporter as they arise. Progress may be null.
std::string ProcessPicture(const std::string& In, const std::string& Out, const TPictureRun& Run,
                           TPictureProgress* Progress);

// Why OUT cannot be written in Format (or, when Format is empty, the format
// its extension names): "" when it can, else the message.
std::string OutputFormatProblem(const std::string& Out, const std::string& Format);

// Throws EUsage (exit 2, before any work) when --quality or --compression
// does not apply to OUT's format (Format, or OUT's extension) or lies
// outside its range.
void CheckEncoderOptions(const std::string& Out, const TOptions& Options);

// The message for a run stopped by the time limit.
std::string TimeLimitMessage(const std::string& File, double Seconds);

}  // namespace cli
