// Fuzz target: the glarion tool's command line. The input is split at NUL
// bytes into arguments and handed to cli::RunTool. No argument may name an
// existing file or standard input (such arguments get a prefix that cannot
// exist), so the input never loads and the tool only parses: it must answer
// every command line with its help, its version, its list of formats, a
// usage error (2) or a file error (1), never anything else.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_support.h"
#include "tool.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& Path) {
    std::error_code ec;
    return !Path.empty() && fs::symlink_status(Path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<std::string> args;
    std::string arg;
    for (size_t i = 0; i < Size && args.size() < 16; ++i) {
        if (Data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else if (arg.size() < 256) {
            arg += static_cast<char>(Data[i]);
        }
    }
    if (!arg.empty() && args.size() < 16) args.push_back(arg);
    for (std::string& a : args)
        while (a == "-" || Exists(a)) a = "/nonexistent-glarion-fuzz/" + a;

    std::ostringstream out, err;
    int status = -1;
    fuzz::Guarded([&] { status = cli::RunTool(args, out, err); });
    fuzz::Check(status >= 0 && status <= 2, "the tool returned an unknown status or raised");
    if (status == 0) {
        const std::string text = out.str();
        const bool info = text.rfind("Usage: glarion", 0) == 0 || text.rfind("glarion ", 0) == 0 ||
                          text.rfind("Format ", 0) == 0;
        fuzz::Check(info, "the tool succeeded without an input file");
    } else {
        fuzz::Check(err.str().rfind("glarion: ", 0) == 0, "an error without the tool's prefix");
        fuzz::Check(out.str().empty(), "a failing run printed on standard output");
    }
    return 0;
}
