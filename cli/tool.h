// The glarion command-line tool, callable in-process for tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Runs the tool on Args (without the program name). Returns the exit
// status: 0 on success, 1 on an operation or file error (in the batch form:
// on any file's), 2 on a usage error. Progress is shown on its own when Err
// is std::cerr on a terminal.
int RunTool(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The text of --help.
std::string HelpText();

}  // namespace cli
