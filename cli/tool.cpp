#include "tool.h"

#include <new>
#include <ostream>
#include <string_view>

#include <glarion/version.h>

#include "convert.h"
#include <glarion/qt/imagefile.h>
#include "tokens.h"

namespace cli {

namespace {

constexpr const char* kVersion = "glarion " GLARION_VERSION_STRING;
constexpr std::string_view kMaxPixels = "--max-pixels";
constexpr std::string_view kMaxPixelsIs = "--max-pixels=";

struct TCommandLine {
    int64_t MaxPixels = qtbridge::kDefaultMaxPixels;
    std::vector<std::string> Positional;
};

TCommandLine ReadCommandLine(const std::vector<std::string>& Args) {
    TCommandLine cl;
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (cl.Positional.empty() && (a == kMaxPixels || a.starts_with(kMaxPixelsIs))) {
            std::string value;
            if (a == kMaxPixels) {
                if (i + 1 == Args.size()) throw EUsage("--max-pixels needs a number");
                value = Args[++i];
            } else {
                value = a.substr(kMaxPixelsIs.size());
            }
            cl.MaxPixels = ParseInteger(value, 1, INT64_C(1) << 40, "--max-pixels " + value);
        } else if (cl.Positional.empty() && a.size() > 1 && a[0] == '-' && a != "-") {
            throw EUsage("unknown option '" + a + "'");
        } else {
            cl.Positional.push_back(a);
        }
    }
    return cl;
}

int RunImages(const TCommandLine& Cl, std::ostream& Err) {
    if (Cl.Positional.size() < 2) throw EUsage("expected IN OUT [TOKEN ...]");
    const std::string& in = Cl.Positional[0];
    const std::string& out = Cl.Positional[1];
    // Every token is parsed before any file is read.
    std::vector<TAction> actions;
    for (size_t i = 2; i < Cl.Positional.size(); ++i) actions.push_back(ParseToken(Cl.Positional[i]));
    try {
        platform::TBitmap picture;
        qtbridge::LoadBitmapFromFile(in, picture, Cl.MaxPixels);
        glarion::TGlarion control(nullptr);
        control.SetBitmap(&picture);
        TToolContext context{control, Cl.MaxPixels};
        for (auto& action : actions) action(context);
        qtbridge::SaveBitmapToFile(out, *control.Bitmap());
    } catch (const platform::Exception& e) {
        Err << "glarion: " << e.Message() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        Err << "glarion: Out of memory.\n";
        return 1;
    }
    return 0;
}

}  // namespace

std::string HelpText() {
    std::string s =
        "Usage: glarion [--max-pixels N] IN OUT [TOKEN ...]\n"
        "       " + std::string(kConvertUsage) + "\n"
        "       glarion --help | --version\n"
        "\n"
        "Loads the picture IN, applies each TOKEN in order, and writes OUT in the\n"
        "format its extension names (a .bmp is 24-bit, holding exactly the work\n"
        "buffer). OUT is replaced only when everything succeeded.\n"
        "\n"
        "convert prints the colour in the four spaces rgb, hsl, hsv and cmyk, the\n"
        "given one as given (H in degrees 0..360; S, L, V 0..1; bytes 0..255).\n"
        "\n"
        "Options:\n"
        "  --max-pixels N   refuse pictures of more than N pixels (default 89478485)\n"
        "\n"
        "Tokens:\n";
    size_t width = 0;
    for (const auto& t : Tokens()) width = std::max(width, t.Usage.size());
    for (const auto& t : Tokens()) s += "  " + t.Usage + std::string(width - t.Usage.size() + 2, ' ') + t.Help + "\n";
    s += "\nExit status: 0 success, 1 operation or file error, 2 usage error.\n";
    return s;
}

int RunTool(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    try {
        if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
            Out << HelpText();
            return 0;
        }
        if (Args.size() == 1 && Args[0] == "--version") {
            Out << kVersion << "\n";
            return 0;
        }
        const TCommandLine cl = ReadCommandLine(Args);
        if (!cl.Positional.empty() && cl.Positional[0] == "convert")
            return RunConvert({cl.Positional.begin() + 1, cl.Positional.end()}, Out, Err);
        return RunImages(cl, Err);
    } catch (const EUsage& e) {
        Err << "glarion: " << e.what() << "\nTry 'glarion --help'.\n";
        return 2;
    }
}

}  // namespace cli
