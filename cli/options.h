// The command line of the glarion tool: options first, then the words of
// the form chosen (IN OUT TOKEN..., the batch form, or convert).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glarion/imagefile.h>

namespace cli {

struct TOptions {
    enum class TInfo { None, Help, Version, ListFormats };

    int64_t MaxPixels = imagefile::kDefaultMaxPixels;
    int32_t Threads = 0;          // --threads; 0: GLARION_THREADS, else one a core
    double TimeLimit = 0;         // --time-limit in seconds; 0: none
    int64_t Memory = 0;           // --memory in bytes, for a batch's pictures; 0: DefaultMemoryBudget()
    imagefile::TSaveOptions Save;  // --format, --quality, --compression
    std::string OutDir;           // --out-dir: the batch form
    bool Quiet = false;           // --quiet: no notes, no progress
    bool Progress = false;        // --progress: even when standard error is no terminal
    bool Strip = false;           // --strip: no metadata carried to OUT
    bool AutoOrient = false;      // --auto-orient: the orientation tag applied to the pixels
    TInfo Info = TInfo::None;     // --help, --version, --list-formats
    bool Convert = false;         // the colour mode: Words are its arguments
    // IN OUT TOKEN... (the batch form: the tokens alone).
    std::vector<std::string> Words;
    // The batch form: the files after "--".
    std::vector<std::string> Inputs;
};

// Reads Args (without the program name); throws EUsage.
TOptions ReadCommandLine(const std::vector<std::string>& Args);

// The text of --help, within 80 columns.
std::string HelpText();

}  // namespace cli
