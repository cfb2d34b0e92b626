/*
 * Prepares the process, then hands the arguments after the program name to RunTool, whose result
 * becomes the exit status.
 */
#include <iostream>

#include "process.h"
#include "tool.h"

int main(int argc, char** argv) {
    cli::OccupyStandardDescriptors();
    cli::RemoveTemporariesOnSignals();
    cli::ReturnLargeBlocks();
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunTool(args, std::cout, std::cerr);
}
