#include "tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glarion/imagefile.h>

namespace cli {

namespace {

// Fn's result, an argument it refuses as EUsage naming Token.
template <class F>
auto Refusing(const std::string& Token, F Fn) {
    try {
        return Fn();
    } catch (const glarion::EGlarionArgument& e) {
        BadToken(Token, e.Message());
    }
}

// Loads the picture of every Picture argument into Pictures and points the
// argument at it; the notes of each go to the context.
void LoadPictures(const glarion::TOperation& Op, glarion::TArgValues& Args, std::vector<platform::TBitmap>& Pictures,
                  const TToolContext& C) {
    for (size_t i = 0; i < Args.size(); ++i) {
        if (Op.Arguments[i].Kind != glarion::TArgKind::Picture) continue;
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        imagefile::LoadBitmapFromFile(Args[i].File, Pictures[i], info, notes, C.MaxPixels);
        if (C.Note)
            for (const auto& n : notes) C.Note(Args[i].File, n);
        Args[i].Picture = &Pictures[i];
    }
}

// Refuses an operation that would enlarge the picture past MaxPixels,
// saying how many pixels it would make.
void CheckSizeLimit(const glarion::TOperation& Op, const glarion::TArgValues& Args, const TToolContext& C,
                    const std::string& Token) {
    const auto& h = C.Glarion.BitmapInfo().bmiHeader;
    if (!Op.ResultSize || C.Glarion.Bitmap()->Empty()) return;
    // Each side fits 63 bits (2^31 * 2^31); their product needs 128.
    const glarion::TPictureSize size = Op.ResultSize(Args, h.biWidth, h.biHeight);
    const TUint128 pixels = static_cast<TUint128>(size.Width) * static_cast<TUint128>(size.Height);
    const TUint128 now = static_cast<TUint128>(h.biWidth) * static_cast<TUint128>(h.biHeight);
    if (pixels <= now || pixels <= static_cast<TUint128>(C.MaxPixels)) return;
    throw ETool(Token + " would make " + Grouped(size.Width) + " × " + Grouped(size.Height) + " = " +
                Grouped(pixels) + " pixels, more than the limit of " + Grouped(C.MaxPixels) + " (--max-pixels).");
}

// The action of a parsed token: loads its pictures, checks the size limit,
// runs the operation and moves a carried alpha plane as it moved the pixels.
TAction Bind(const glarion::TOperation& Op, glarion::TArgValues Values, const std::string& Token) {
    return [&Op, Values, Token](TToolContext& C) {
        glarion::TArgValues args = Values;
        std::vector<platform::TBitmap> pictures(args.size());
        LoadPictures(Op, args, pictures, C);
        CheckSizeLimit(Op, args, C, Token);
        const auto& h = C.Glarion.BitmapInfo().bmiHeader;
        const int32_t width = h.biWidth, height = h.biHeight;
        Op.Call(C.Glarion, args);
        if (C.Alpha && Op.MapPlane) Op.MapPlane(args, *C.Alpha, width, height);
    };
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
    for (const auto& op : glarion::Operations()) names.push_back(glarion::TokenName(op));
    return ClosestName(Name, names);
}

TParsedToken ParseToken(const std::string& Token) {
    const size_t eq = Token.find('=');
    const std::string name = Token.substr(0, eq);
    if (const glarion::TOperation* op = glarion::FindOperation(name)) {
        const std::vector<std::string> texts =
            eq == std::string::npos ? std::vector<std::string>{} : SplitArgs(Token.substr(eq + 1));
        glarion::TArgValues args = Refusing(Token, [&] { return glarion::ParseArguments(*op, texts); });
        return {Token, op, Bind(*op, args, Token), std::move(args)};
    }
    const std::string closest = ClosestTokenName(name);
    BadToken(Token, "no such operation" + (closest.empty() ? std::string() : "; did you mean `" + closest + "`?"));
}

void ExpectArgs(const std::vector<std::string>& Args, size_t Min, size_t Max, const std::string& Token) {
    Refusing(Token, [&] { glarion::CheckArgumentCount(Args.size(), Min, Max); });
}

int64_t ParseInteger(const std::string& Text, int64_t Min, int64_t Max, const std::string& Token) {
    return Refusing(Token, [&] { return glarion::ParseInteger(Text, Min, Max); });
}

double ParseReal(const std::string& Text, const std::string& Token) {
    return Refusing(Token, [&] { return glarion::ParseReal(Text); });
}

}  // namespace cli
