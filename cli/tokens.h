// The operation tokens of the glarion tool: OP or OP=ARG[,ARG...], one for
// each row of the component's operation table (glarion/operations.h), which
// gives the token's name, its arguments and their ranges. Arguments are
// parsed strictly when the command line is read, before any file is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/operations.h>

namespace cli {

// A command line that cannot be used: exit status 2. The message is a
// sentence that names the word at fault ("add=5x: ...").
class EUsage : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A run that fails in the tool's own words (exit status 1); the message is a
// sentence the file name is put before.
class ETool : public platform::Exception {
    using Exception::Exception;
};

// Counts of pixels past 64 bits (a side of 2^31 enlarged 2^31 times).
__extension__ using TUint128 = unsigned __int128;

// N with a comma between groups of three digits: 1,920.
std::string Grouped(TUint128 N);

struct TToolContext {
    glarion::TGlarion& Glarion;
    int64_t MaxPixels;
    // The alpha channel carried beside the picture (one byte a pixel, the
    // picture's size, row 0 the top row), or null. Tokens that keep every
    // pixel in its place leave it alone; those that move whole pixels move
    // it with them.
    std::vector<uint8_t>* Alpha = nullptr;
    // Hears the notes of pictures a token reads (a picture argument's FILE),
    // with the file's name; may be empty.
    std::function<void(const std::string& File, const std::string& Note)> Note = {};
};

using TAction = std::function<void(TToolContext&)>;

// A token read from the command line: its text, the table's row, the bound
// action and the arguments it is bound to.
struct TParsedToken {
    std::string Text;
    const glarion::TOperation* Entry;
    TAction Action;
    glarion::TArgValues Args = {};
};

// Parses one token against the table; throws EUsage naming the token, and
// for an unknown name the closest known one.
TParsedToken ParseToken(const std::string& Token);

// The name of Known closest to Name, ignoring case (a few edits away at
// most, or Name cut short or run on), or "".
std::string ClosestName(const std::string& Name, const std::vector<std::string>& Known);
// The known token name closest to Name, or "".
std::string ClosestTokenName(const std::string& Name);

// Throws EUsage "TOKEN: WHY."
[[noreturn]] void BadToken(const std::string& Token, const std::string& Why);

// The comma-separated parts of Text; "" gives one empty part.
std::vector<std::string> SplitArgs(const std::string& Text);

// The component's strict readers, their refusals as EUsage naming Token.
int64_t ParseInteger(const std::string& Text, int64_t Min, int64_t Max, const std::string& Token);
double ParseReal(const std::string& Text, const std::string& Token);
void ExpectArgs(const std::vector<std::string>& Args, size_t Min, size_t Max, const std::string& Token);

}  // namespace cli
