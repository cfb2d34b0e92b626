// The glarion command-line tool, callable in-process for tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Runs the tool on Args (without the program name). Returns the exit
// status: 0 on success, 1 on an operation or file error, 2 on a usage error.
int RunTool(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The text of --help.
std::string HelpText();

}  // namespace cli
