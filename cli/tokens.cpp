#include "tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace cli {

namespace {

TTokenTable BuildTable() {
    TTokenTable t;
    AddPointTokens(t);
    AddFilterTokens(t);
    AddGeometryTokens(t);
    return t;
}

}  // namespace

std::vector<std::string> SplitArgs(const std::string& Text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma; (comma = Text.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(Text.substr(start, comma - start));
    out.push_back(Text.substr(start));
    return out;
}

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn A into B.
size_t EditDistance(const std::string& A, const std::string& B) {
    std::vector<std::vector<size_t>> d(A.size() + 1, std::vector<size_t>(B.size() + 1));
    for (size_t i = 0; i <= A.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= B.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= A.size(); ++i)
        for (size_t j = 1; j <= B.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (A[i - 1] != B[j - 1])});
            if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[A.size()][B.size()];
}

}  // namespace

std::string Grouped(TUint128 N) {
    std::string text;  // backwards, then turned round
    for (int n = 0; n == 0 || N != 0; ++n, N /= 10) {
        if (n > 0 && n % 3 == 0) text += ',';
        text += static_cast<char>('0' + static_cast<int>(N % 10));
    }
    return {text.rbegin(), text.rend()};
}

void BadToken(const std::string& Token, const std::string& Why) {
    const bool ends = !Why.empty() && (Why.back() == '.' || Why.back() == '?');
    throw EUsage(Token + ": " + Why + (ends ? "" : "."));
}

std::string ClosestName(const std::string& Name, const std::vector<std::string>& Known) {
    std::string lower = Name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Names of a few letters are a few edits from almost anything.
    const size_t limit = lower.size() <= 3 ? 1 : 2;
    std::string best;
    size_t bestDistance = limit + 1;
    for (const auto& known : Known) {
        size_t d = EditDistance(lower, known);
        // A name cut short, or with letters added at the end, still points at its entry.
        if (d > limit && lower.size() >= 3 && (known.rfind(lower, 0) == 0 || lower.rfind(known, 0) == 0))
            d = limit;
        if (d < bestDistance) {
            bestDistance = d;
            best = known;
        }
    }
    return best;
}

std::string ClosestTokenName(const std::string& Name) {
    std::vector<std::string> names;
    for (const auto& entry : Tokens()) names.push_back(entry.Name);
    return ClosestName(Name, names);
}

const TTokenTable& Tokens() {
    static const TTokenTable table = BuildTable();
    return table;
}

TParsedToken ParseToken(const std::string& Token) {
    const size_t eq = Token.find('=');
    const std::string name = Token.substr(0, eq);
    for (const auto& entry : Tokens()) {
        if (entry.Name != name) continue;
        const std::vector<std::string> args =
            eq == std::string::npos ? std::vector<std::string>{} : SplitArgs(Token.substr(eq + 1));
        return {Token, &entry, entry.Parse(args, Token)};
    }
    const std::string closest = ClosestTokenName(name);
    BadToken(Token, "no such operation" + (closest.empty() ? std::string() : "; did you mean `" + closest + "`?"));
}

void ExpectArgs(const std::vector<std::string>& Args, size_t Min, size_t Max, const std::string& Token) {
    if (Args.size() >= Min && Args.size() <= Max) return;
    std::string want = Min == Max ? std::to_string(Min) : std::to_string(Min) + " to " + std::to_string(Max);
    BadToken(Token, "expected " + want + " argument" + (Max == 1 && Min == 1 ? "" : "s") + ", got " +
                   std::to_string(Args.size()));
}

int64_t ParseInteger(const std::string& Text, int64_t Min, int64_t Max, const std::string& Token) {
    int64_t v = 0;
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (Text.empty() || ec != std::errc() || ptr != last || v < Min || v > Max)
        BadToken(Token, "'" + Text + "' is not an integer from " + std::to_string(Min) + " to " + std::to_string(Max));
    return v;
}

double ParseReal(const std::string& Text, const std::string& Token) {
    double v = 0;
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (Text.empty() || ec != std::errc() || ptr != last) BadToken(Token, "'" + Text + "' is not a number");
    return v;
}

float ParseSingle(const std::string& Text, const std::string& Token) {
    const double v = ParseReal(Text, Token);
    if (std::isfinite(v) && std::fabs(v) > 3.4028234663852886e38) BadToken(Token, "'" + Text + "' is out of range");
    return static_cast<float>(v);
}

size_t ParseChoice(const std::string& Text, const std::vector<std::string>& Choices, const std::string& Token) {
    for (size_t i = 0; i < Choices.size(); ++i)
        if (Choices[i] == Text) return i;
    std::string list;
    for (const auto& c : Choices) list += (list.empty() ? "" : ", ") + c;
    BadToken(Token, "'" + Text + "' is not one of " + list);
}

int32_t ParseInt32(const std::string& Text, const std::string& Token) {
    return static_cast<int32_t>(ParseInteger(Text, INT32_MIN, INT32_MAX, Token));
}

glarion::TDirection ParseDirection(const std::string& Text, const std::string& Token) {
    return static_cast<glarion::TDirection>(ParseChoice(
        Text, {"top", "bottom", "right", "left", "topright", "bottomright", "bottomleft", "topleft"}, Token));
}

// --- entry builders -----------------------------------------------------------

TTokenEntry Plain(std::string Name, std::string Help, void (TGlarion::*Op)()) {
    return {Name, Name, std::move(Help), [Op](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                ExpectArgs(Args, 0, 0, Token);
                return [Op](TToolContext& C) { (C.Glarion.*Op)(); };
            }};
}

TTokenEntry Byte(std::string Name, std::string Arg, std::string Help, void (TGlarion::*Op)(uint8_t)) {
    return {Name, Name + "=" + Arg, std::move(Help),
            [Op](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                ExpectArgs(Args, 1, 1, Token);
                const auto v = static_cast<uint8_t>(ParseInteger(Args[0], 0, 255, Token));
                return [Op, v](TToolContext& C) { (C.Glarion.*Op)(v); };
            }};
}

TTokenEntry Count(std::string Name, std::string Help, std::function<void(TToolContext&, int32_t)> Run) {
    return {Name, Name + "=N", std::move(Help),
            [Run](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                ExpectArgs(Args, 1, 1, Token);
                const int32_t n = ParseInt32(Args[0], Token);
                return [Run, n](TToolContext& C) { Run(C, n); };
            }};
}

TTokenEntry Count(std::string Name, std::string Help, void (TGlarion::*Op)(int32_t)) {
    return Count(std::move(Name), std::move(Help), [Op](TToolContext& C, int32_t N) { (C.Glarion.*Op)(N); });
}

TTokenEntry Oriented(std::string Name, std::string Help, void (TGlarion::*Op)(bool)) {
    return {Name, Name + "=vertical|horizontal", std::move(Help),
            [Op](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                ExpectArgs(Args, 1, 1, Token);
                const bool vertical = ParseChoice(Args[0], {"vertical", "horizontal"}, Token) == 0;
                return [Op, vertical](TToolContext& C) { (C.Glarion.*Op)(vertical); };
            }};
}

TTokenEntry Directed(std::string Name, std::string Help, void (TGlarion::*Op)(glarion::TDirection)) {
    return {Name, Name + "=DIR", std::move(Help),
            [Op](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                ExpectArgs(Args, 1, 1, Token);
                const glarion::TDirection d = ParseDirection(Args[0], Token);
                return [Op, d](TToolContext& C) { (C.Glarion.*Op)(d); };
            }};
}

}  // namespace cli
