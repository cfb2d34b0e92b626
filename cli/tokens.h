// The operation tokens of the glarion tool: OP or OP=ARG[,ARG...], each bound
// to one call of the component. Every family of operations appends its rows
// to the one table; arguments are parsed strictly when the command line is
// read, before any file is touched.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glarion/glarion.h>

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
    // pixel in its place leave it alone; flip mirrors it.
    std::vector<uint8_t>* Alpha = nullptr;
    // Hears the notes of pictures a token reads (alphablend's FILE), with
    // the file's name; may be empty.
    std::function<void(const std::string& File, const std::string& Note)> Note = {};
};

using TAction = std::function<void(TToolContext&)>;

struct TTokenEntry {
    std::string Name;   // lower case, as typed
    std::string Usage;  // e.g. "add=V"
    std::string Help;   // one line
    // Parses the arguments (empty when there is no '='); throws EUsage.
    std::function<TAction(const std::vector<std::string>& Args, const std::string& Token)> Parse;
    // The heading --help lists the token under; each Add...Tokens sets it.
    std::string Family = {};
    // The token resamples the picture (its pixels leave their places), so an
    // alpha channel carried beside it cannot follow and is dropped.
    bool Resamples = false;
};

using TTokenTable = std::vector<TTokenEntry>;

// The whole table, in the order --help lists it.
const TTokenTable& Tokens();

// One family's rows.
void AddPointTokens(TTokenTable& Table);
void AddFilterTokens(TTokenTable& Table);
void AddGeometryTokens(TTokenTable& Table);

// A token read from the command line: its text, the table's entry and the
// bound action.
struct TParsedToken {
    std::string Text;
    const TTokenEntry* Entry;
    TAction Action;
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

// Strict argument readers: the whole text must be the value, in range.
int64_t ParseInteger(const std::string& Text, int64_t Min, int64_t Max, const std::string& Token);
double ParseReal(const std::string& Text, const std::string& Token);
float ParseSingle(const std::string& Text, const std::string& Token);
// The index of Text among Choices.
size_t ParseChoice(const std::string& Text, const std::vector<std::string>& Choices, const std::string& Token);
// One of top, bottom, right, left, topright, bottomright, bottomleft, topleft.
glarion::TDirection ParseDirection(const std::string& Text, const std::string& Token);
void ExpectArgs(const std::vector<std::string>& Args, size_t Min, size_t Max, const std::string& Token);
// Any 32-bit signed integer.
int32_t ParseInt32(const std::string& Text, const std::string& Token);

// Builders of the common kinds of entry, shared by every family's table.
using glarion::TGlarion;
// OP, no arguments: calls Op.
TTokenEntry Plain(std::string Name, std::string Help, void (TGlarion::*Op)());
// OP=ARG, a byte 0..255 (a mask or a count), named Arg in the usage.
TTokenEntry Byte(std::string Name, std::string Arg, std::string Help, void (TGlarion::*Op)(uint8_t));
// OP=N, any 32-bit count: handed to Run, or to Op.
TTokenEntry Count(std::string Name, std::string Help, std::function<void(TToolContext&, int32_t)> Run);
TTokenEntry Count(std::string Name, std::string Help, void (TGlarion::*Op)(int32_t));
// OP=vertical|horizontal, as Op's Vertical argument.
TTokenEntry Oriented(std::string Name, std::string Help, void (TGlarion::*Op)(bool));
// OP=DIR, one of the directions of ParseDirection.
TTokenEntry Directed(std::string Name, std::string Help, void (TGlarion::*Op)(glarion::TDirection));

}  // namespace cli
