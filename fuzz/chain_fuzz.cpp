// Fuzz target: a small picture and a chain of operations, all decoded from
// the input, run through the operation table as the tool runs them, on
// two controls: one on a single thread, one split into row bands on several
// threads. The band threshold is lowered so that these small pictures are
// split, and after every token both controls must hold the same bytes.
//
// Input layout: width byte, height byte (1..64 each), a count byte (0..8
// tokens), then per token a selector byte (the table row), an argument count
// byte, and per argument a kind byte followed by its bytes; whatever is left
// fills the pixels (a fixed pattern where it runs out). The last byte also
// picks the thread count (2..8) and the band threshold (1..4096 pixels).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "testing.h"

namespace {

template <class T>
std::string Shortest(T V) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, V);
    return std::string(text, r.ptr);
}

// Pictures the operations that read a second picture (alphablend) can
// name: a 1 x 1 one, and one written with the control's own picture just
// before the token runs, so that sizes match.
constexpr const char* kTinyFile = "tiny.bmp";
constexpr const char* kSameFile = "same.bmp";

// The words of a token's usage text after its '=' and of its help text
// (choice names and placeholders) and the picture files, so that the
// fuzzer reaches the valid choices quickly.
std::vector<std::string> Words(const glarion::TOperation& Op) {
    std::vector<std::string> words{kTinyFile, kSameFile};
    const std::string usage = glarion::Usage(Op);
    const size_t eq = usage.find('=');
    const std::string text = (eq == std::string::npos ? "" : usage.substr(eq + 1)) + " " + glarion::HelpLine(Op);
    std::string w;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            w += c;
        } else if (!w.empty()) {
            words.push_back(w);
            w.clear();
        }
    }
    return words;
}

std::string Argument(fuzz::TReader& R, const glarion::TOperation& Op) {
    switch (R.Byte() % 7) {
        case 0: return std::to_string(R.Value<int32_t>());
        case 1: return Shortest(R.Value<float>());
        case 2: return Shortest(R.Value<double>());
        case 3: {
            const std::vector<std::string> words = Words(Op);
            return words[R.Byte() % words.size()];
        }
        case 4: return std::to_string(static_cast<int8_t>(R.Byte()));
        case 5: return std::to_string(R.Value<int64_t>());
        default: {
            // Raw text, commas and all.
            // The length byte first: the order in which function arguments
            // are evaluated is the compiler's choice.
            const size_t wanted = R.Byte() % 16;
            const size_t n = std::min(wanted, R.Left());
            std::string s(reinterpret_cast<const char*>(R.Here()), n);
            for (size_t i = 0; i < n; ++i) R.Byte();
            return s;
        }
    }
}

// Pass counts cost time in proportion (each pass of a banded picture starts
// its threads again), and passes that do not settle would stall the fuzzer
// for hours without reaching anything 16 passes do not: a count of passes
// above 16 is taken mod 17 (the edge matrix runs the extreme counts
// instead). An enlargement's cost grows with the cube of its order: orders
// from 17 to 65535 are taken mod 17, while larger ones stay, for the size
// guards to refuse.
void BoundCosts(const glarion::TOperation& Op, std::vector<std::string>& Args) {
    for (size_t i = 0; i < Args.size() && i < Op.Arguments.size(); ++i) {
        const bool passes = Op.Arguments[i].Name == "passes";
        const bool order = Op.ResultSize && i == 0;
        if (!passes && !order) continue;
        const std::string& a = Args[i];
        int64_t v = 0;
        const auto [ptr, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
        if (ec != std::errc() || ptr != a.data() + a.size()) continue;
        if (v > 16 && (passes || v < 65536)) Args[i] = std::to_string(v % 17);
    }
}

// Operations read no files: a token naming a path is not run.
bool NamesAPath(const std::string& Token) { return Token.find('/') != std::string::npos; }

constexpr int64_t kMaxPixels = 1 << 16;

void WriteFile(const char* Name, const std::vector<uint8_t>& Bytes) {
    std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace

// Works in a directory of its own, which holds the picture files only.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterWorkDir("chain");
    platform::TBitmap tiny;
    tiny.SetSize(1, 1);
    WriteFile(kTinyFile, imagefile::EncodeBitmapAsBmp(tiny));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::TReader in(Data, Size);
    const int32_t w = 1 + in.Byte() % 64;
    const int32_t h = 1 + in.Byte() % 64;
    const int count = in.Byte() % 9;
    const std::vector<glarion::TOperation>& table = glarion::Operations();
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i) {
        const glarion::TOperation& op = table[in.Byte() % table.size()];
        std::vector<std::string> args(in.Byte() % 5);
        for (std::string& a : args) a = Argument(in, op);
        BoundCosts(op, args);
        std::string token = glarion::TokenName(op);
        for (size_t a = 0; a < args.size(); ++a) {
            token += a == 0 ? '=' : ',';
            token += args[a];
        }
        tokens.push_back(token);
    }

    platform::TSurface s;
    s.Width = w;
    s.Height = h;
    s.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < s.Pixels.size(); ++i) {
        const uint32_t pattern = static_cast<uint32_t>(i * 2654435761u);
        s.Pixels[i] = 0xFF000000u | (in.Left() >= 3 ? (uint32_t{in.Byte()} << 16 | uint32_t{in.Byte()} << 8 | in.Byte())
                                                    : pattern & 0xFFFFFFu);
    }
    platform::TBitmap picture;
    picture.SetImage(std::move(s), platform::pf24bit);

    // GLARION_FUZZ_TRACE=1 prints what an input decodes to.
    static const bool trace = std::getenv("GLARION_FUZZ_TRACE") != nullptr;
    if (trace) {
        std::fprintf(stderr, "%d x %d:", w, h);
        for (const std::string& t : tokens) std::fprintf(stderr, " '%s'", t.c_str());
        std::fprintf(stderr, "\n");
    }

    const uint8_t knob = Size > 0 ? Data[Size - 1] : 0;
    const int32_t threads = 2 + knob % 7;
    glarion::SetBandThreshold(int64_t{1} << (knob / 7 % 13));

    glarion::TGlarion single(nullptr), banded(nullptr);
    single.SetBitmap(&picture);
    banded.SetBitmap(&picture);
    cli::TToolContext singleContext{single, kMaxPixels}, bandedContext{banded, kMaxPixels};
    for (const std::string& token : tokens) {
        if (NamesAPath(token)) continue;
        if (token.find(kSameFile) != std::string::npos && !single.Bitmap()->Empty())
            WriteFile(kSameFile, imagefile::EncodeBitmapAsBmp(*single.Bitmap()));
        cli::TAction action;
        if (!fuzz::Guarded([&] { action = cli::ParseToken(token).Action; })) continue;
        glarion::SetThreadCount(1);
        const bool singleDone = fuzz::Guarded([&] { action(singleContext); });
        glarion::SetThreadCount(threads);
        const bool bandedDone = fuzz::Guarded([&] { action(bandedContext); });
        fuzz::CheckControl(single);
        fuzz::CheckControl(banded);
        fuzz::Check(singleDone == bandedDone, "the token failed on one thread count only");
        fuzz::CheckSameState(single, banded);
    }
    return 0;
}
