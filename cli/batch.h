// The batch form: many pictures in one process, written into one folder.
#pragma once

#include "options.h"
#include "report.h"
#include "tokens.h"

namespace cli {

// Processes every input of Options into Options.OutDir, several at once and
// within the memory budget of Options.Memory. Returns 0 when every file was
// written, 1 otherwise; throws EUsage (before any work) when two inputs would
// write the same file, by name or through links, or an output is another
// input. An output that is a link to a file outside the folder fails.
int RunBatch(const TOptions& Options, const std::vector<TParsedToken>& Tokens, TReporter& Report,
             const TDeadline& Deadline);

// OUT for IN in the batch form: Dir/IN's name, its extension replaced by
// Format when Format is given.
std::string BatchOutput(const std::string& Dir, const std::string& In, const std::string& Format);

}  // namespace cli
