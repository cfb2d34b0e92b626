/*
 * Turns the argument words into TOptions and builds the help text. ReadCommandLine takes options
 * from the front up to the first word that is not one, with ReadValue checking each value as it is
 * met. The remaining words are then sorted by form: an information option wins over the others,
 * --out-dir separates tokens from inputs, and a leading "convert" selects the colour mode.
 * Otherwise IN, OUT and the tokens stay together in Words, unchecked here. The help text is laid
 * out by Wrap and Entry and takes its token list from glarion::Operations(), so it follows that
 * table.
 */
#include "options.h"

#include <algorithm>
#include <cmath>

#include "budget.h"
#include "convert.h"
#include "tokens.h"

namespace cli {

namespace {

// The options that take a value, as "--name VALUE" or "--name=VALUE".
const std::vector<std::string> kValued = {"--max-pixels", "--threads",  "--time-limit", "--quality",
                                          "--compression", "--format", "--out-dir", "--memory"};
// The options that take none.
const std::vector<std::string> kFlags = {"--help",     "--version", "--list-formats", "--quiet",
                                         "--progress", "--strip",   "--auto-orient"};

// "no such option", with the closest known option when one is close.
[[noreturn]] void UnknownOption(const std::string& Option) {
    std::vector<std::string> names;
    for (const auto* list : {&kValued, &kFlags})
        for (const std::string& name : *list) names.push_back(name.substr(2));
    // Cuts the value off and then the one or two dashes, because the known names are compared
    // without theirs: "--qualty=90" is looked up as "qualty". "--=5" leaves nothing to compare and
    // gets no suggestion.
    const std::string bare = Option.substr(0, Option.find('=')).substr(Option.rfind("--", 0) == 0 ? 2 : 1);
    const std::string closest = bare.empty() ? std::string() : ClosestName(bare, names);
    BadToken(Option, "no such option" + (closest.empty() ? std::string() : "; did you mean `--" + closest + "`?"));
}

void ReadValue(TOptions& O, const std::string& Name, const std::string& Value) {
    // Errors show the option and its value in this one form, whether they were joined by a space
    // or by '='.
    const std::string word = Name + " " + Value;
    if (Name == "--max-pixels") {
        O.MaxPixels = ParseInteger(Value, 1, INT64_C(1) << 40, word);
    } else if (Name == "--threads") {
        O.Threads = static_cast<int32_t>(ParseInteger(Value, 1, 1024, word));
    } else if (Name == "--time-limit") {
        const double s = ParseReal(Value, word);
        // The range is tested for being true and then negated, so that a NaN, which fails every
        // comparison, is refused too.
        if (!(s > 0 && s <= 1e9)) BadToken(word, "expected seconds above 0 (up to 1e9)");
        O.TimeLimit = s;
    } else if (Name == "--memory") {
        O.Memory = ParseMemorySize(Value, word);
    } else if (Name == "--quality") {
        O.Save.Quality = static_cast<int>(ParseInteger(Value, 0, 100, word));
    } else if (Name == "--compression") {
        O.Save.Compression = static_cast<int>(ParseInteger(Value, 0, 9, word));
    } else if (Name == "--format") {
        std::string f = Value;
        // The format is kept in lower case without its dot, so ".PNG" becomes "png". BatchOutput
        // puts a dot of its own before it, and a dot kept here would be doubled in the output's
        // name.
        if (!f.empty() && f[0] == '.') f.erase(0, 1);
        std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return std::tolower(c); });
        if (f.empty() || !imagefile::CanWriteFormat(f))
            BadToken(word, "this installation cannot write '" + Value + "' ('glarion --list-formats' lists what it can)");
        O.Save.Format = f;
    } else {
        // This branch takes whichever name of kValued has no branch above, which leaves --out-dir.
        // A name added to kValued needs its own branch, or its value would land in OutDir. An
        // empty DIR is refused because an empty OutDir means that the batch form was not asked
        // for, and BatchOutput reads its last character.
        if (Value.empty()) BadToken(word, "DIR is empty");
        O.OutDir = Value;
    }
}

}  // namespace

TOptions ReadCommandLine(const std::vector<std::string>& Args) {
    TOptions o;
    size_t i = 0;
    bool ended = false;  // "--" ended the options
    for (; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (a == "--") {
            ended = true;
            ++i;
            break;
        }
        // The first word that is not an option ends the options for good: in "in.png out.png
        // --quiet" the last word goes to Words and does not set Quiet.
        if (a.size() < 2 || a[0] != '-') break;  // "-" is a file: standard input or output
        const size_t eq = a.find('=');
        // Only names with two dashes are cut at '='. A short form such as "-q=1" stays whole,
        // matches nothing in kValued and is refused below as an option that takes no value.
        const std::string name = a.rfind("--", 0) == 0 ? a.substr(0, eq) : a;
        if (std::find(kValued.begin(), kValued.end(), name) != kValued.end()) {
            if (eq != std::string::npos) {
                ReadValue(o, name, a.substr(eq + 1));
            } else {
                if (i + 1 == Args.size()) BadToken(name, "expected a value after it");
                // The next word is the value whatever it looks like: "--out-dir --quiet" names a
                // folder "--quiet". Advancing i here keeps the loop from reading that word again
                // as an option.
                ReadValue(o, name, Args[++i]);
            }
            continue;
        }
        if (eq != std::string::npos) {
            const std::string flag = a.substr(0, eq);
            // Decides which error fits: "--strip=1" names a known flag and is told that it takes
            // no value, while "--stripe=1" is reported as unknown. The short forms are tested by
            // hand because kFlags holds only long names.
            if (flag != "-h" && flag != "-q" && std::find(kFlags.begin(), kFlags.end(), flag) == kFlags.end())
                UnknownOption(a);
            BadToken(a, "this option takes no value");
        }
        if (a == "--help" || a == "-h") {
            // The scan goes on after an information option, so the last one given wins ("--help
            // --version" shows the version) and a malformed option after it is still an error.
            o.Info = TOptions::TInfo::Help;
        } else if (a == "--version") {
            o.Info = TOptions::TInfo::Version;
        } else if (a == "--list-formats") {
            o.Info = TOptions::TInfo::ListFormats;
        } else if (a == "--quiet" || a == "-q") {
            o.Quiet = true;
        } else if (a == "--progress") {
            o.Progress = true;
        } else if (a == "--strip") {
            o.Strip = true;
        } else if (a == "--auto-orient") {
            o.AutoOrient = true;
        } else {
            UnknownOption(a);
        }
    }
    // i stands just past "--", or at the first word that is not an option, or at the end. The
    // checks on the form come after the return below, so "--out-dir small --help" needs no input
    // files.
    std::vector<std::string> rest(Args.begin() + static_cast<ptrdiff_t>(i), Args.end());
    if (o.Info != TOptions::TInfo::None) return o;
    if (!o.OutDir.empty()) {
        // --out-dir DIR [TOKEN...] -- IN...
        if (ended) {
            // The "--" that ended the options is also the one before the files, so "--out-dir
            // small -- a.png" has inputs and no tokens.
            o.Inputs = std::move(rest);
        } else {
            // Here a token ended the options, so the separator is still among the words:
            // "--out-dir small zoomout=2 -- a.png b.png" gives one token and two inputs. Only the
            // first "--" separates; a later one would be taken as an input.
            const auto dashes = std::find(rest.begin(), rest.end(), "--");
            if (dashes == rest.end())
                throw EUsage("--out-dir: expected TOKEN... -- IN... (the files after '--').");
            o.Words.assign(rest.begin(), dashes);
            o.Inputs.assign(dashes + 1, rest.end());
        }
        if (o.Inputs.empty()) throw EUsage("--out-dir: no input files after '--'.");
        return o;
    }
    // After "--" the word is a file name, so a picture called "convert" can still be processed.
    // The batch form has returned by now, and there the word stays among the tokens.
    if (!ended && !rest.empty() && rest[0] == "convert") {
        o.Convert = true;
        rest.erase(rest.begin());
    }
    o.Words = std::move(rest);
    return o;
}

namespace {

// Text broken into lines of at most Width columns (counting UTF-8
// characters), the first starting at column First, the others indented by
// Indent.
std::string Wrap(const std::string& Text, size_t First, size_t Indent, size_t Width = 80) {
    const auto columns = [](const std::string& S) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
        // letter takes one column.
        return static_cast<size_t>(std::count_if(S.begin(), S.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    std::string out, line;
    size_t column = First;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find(' ', start);
        if (end == std::string::npos) end = Text.size();
        const std::string word = Text.substr(start, end - start);
        start = end + 1;
        const size_t need = (line.empty() ? 0 : 1) + columns(word);
        // The break comes before the word that would pass Width, and only when the line holds
        // something. A word longer than a whole line is therefore kept in one piece and runs over.
        // column is where the line begins on the screen: First for the first line, Indent after
        // that.
        if (!line.empty() && column + columns(line) + need > Width) {
            out += line + "\n" + std::string(Indent, ' ');
            line.clear();
            column = Indent;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + "\n";
}

// "  NAME  text" with the text from column 22, wrapped; a NAME too long for
// its column gets a line of its own.
std::string Entry(const std::string& Name, const std::string& Text) {
    constexpr size_t kColumn = 22;
    std::string s = "  " + Name;
    // At least two spaces must separate the name from its text. With the two in front, a name of
    // 18 characters still fits beside it (2 + 18 + 2 = 22), and one of 19 moves the text to the
    // next line.
    if (s.size() + 2 > kColumn) return s + "\n" + std::string(kColumn, ' ') + Wrap(Text, kColumn, kColumn);
    return s + std::string(kColumn - s.size(), ' ') + Wrap(Text, kColumn, kColumn);
}

// The tokens that drop an alpha channel, listed in words: "a, b and c".
std::string ResamplingTokens() {
    std::vector<std::string> names;
    for (const auto& op : glarion::Operations())
        if (op.Resamples) names.push_back(glarion::TokenName(op));
    std::string list;
    // " and " goes before the last name only, so two names read "a and b" and a single one stands
    // alone.
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return list;
}

// Every token under its family's heading, then what each placeholder of a
// choice stands for ("DIR is one of top, bottom, ...").
std::string TokenList() {
    std::string s, family;
    std::vector<std::pair<std::string, const glarion::TEnumeration*>> choices;
    for (const auto& op : glarion::Operations()) {
        // A heading is written whenever the family changes from one operation to the next, so the
        // operations of a family must be neighbours in the table or its heading would appear
        // twice.
        if (op.Family != family) {
            family = op.Family;
            s.append(" ").append(family).append(":\n");
        }
        s += Entry(glarion::Usage(op), glarion::HelpLine(op));
        // Several operations can share a placeholder, and each pair of label and enumeration is
        // listed once, in order of first use. One label used with two enumerations gets a line for
        // each.
        for (const auto& a : op.Arguments)
            if (a.Choices && !a.Label.empty() &&
                std::find(choices.begin(), choices.end(), std::pair{a.Label, a.Choices}) == choices.end())
                choices.emplace_back(a.Label, a.Choices);
    }
    for (const auto& [label, e] : choices) {
        std::string line = label;
        line.append(" is one of");
        for (size_t i = 0; i < e->Items.size(); ++i) line.append(i == 0 ? " " : ", ").append(glarion::ItemWord(e->Items[i]));
        s.append(" ").append(Wrap(line + ".", 1, 1));
    }
    return s + "\n";
}

}  // namespace

// The defaults shown come from the constants of imagefile, so they change with them. The usage
// lines and examples are laid out by hand, while the prose passes through Wrap and the options
// through Entry, and so can be edited without counting columns.
std::string HelpText() {
    using imagefile::kDefaultPngCompression, imagefile::kDefaultQuality, imagefile::kDefaultTiffCompression;
    std::string s =
        "Usage: glarion [OPTION...] [--] IN OUT [TOKEN...]\n"
        "       glarion [OPTION...] --out-dir DIR [TOKEN...] -- IN...\n"
        "       " + std::string(kConvertUsage) + "\n"
        "       glarion --help | --version | --list-formats\n"
        "\n" +
        Wrap("Loads the picture IN, applies each TOKEN in order, and writes OUT in the format --format or its "
             "extension names (a .bmp is 24-bit, holding exactly the work buffer). OUT is replaced only when "
             "everything succeeded. IN - reads standard input; OUT - writes standard output and needs --format. "
             "An alpha channel is kept through every token but " + ResamplingTokens() + "; what OUT cannot hold "
             "is dropped with a note (glarion: note: FILE: ...) on standard error.", 0, 0) +
        "\n" +
        Wrap("With --out-dir, every IN is written into DIR under its own name (the extension replaced when "
             "--format is given), several at once; a file that fails is named and the others go on.", 0, 0) +
        "\n" +
        Wrap("convert prints the colour in the four spaces rgb, hsl, hsv and cmyk, the given one as given (H in "
             "degrees 0..360; S, L, V 0..1; bytes 0..255).", 0, 0) +
        "\nOptions:\n" +
        Entry("--format EXT", "write OUT in the format EXT (--list-formats lists them)") +
        Entry("--quality N", "JPEG and WebP quality, 0..100 (default " + std::to_string(kDefaultQuality) + ")") +
        Entry("--compression N", "PNG 0 none, 1 fast run-length (up filter), 2 run-length with a filter a row, "
                                 "3..9 deflate's levels with a filter a row (default " +
                                     std::to_string(kDefaultPngCompression) + "); TIFF 0 none, 1 LZW (default " +
                                     std::to_string(kDefaultTiffCompression) + ")") +
        Entry("--strip", "writes no metadata (text, ICC profile, EXIF, XMP, IPTC) to OUT") +
        Entry("--auto-orient", "turns the picture upright as its EXIF (or TIFF) orientation says, and resets "
                               "the tag; without it the tag is carried as it is") +
        Entry("--out-dir DIR", "the batch form: writes every IN into DIR") +
        Entry("--max-pixels N", "refuses pictures of more than N pixels, read or made (default " +
                                    Grouped(static_cast<TUint128>(imagefile::kDefaultMaxPixels)) + ")") +
        Entry("--threads N", "threads in all, shared between files and rows (default GLARION_THREADS, else "
                             "one a core)") +
        Entry("--memory SIZE", "the batch form: memory for the pictures at work at once, such as 512M or 2G "
                               "(default half the machine's)") +
        Entry("--time-limit S", "stops after S seconds with exit 1, writing nothing (default none)") +
        Entry("--progress", "shows progress even when standard error is not a terminal") +
        Entry("--quiet, -q", "no notes and no progress; errors are still shown") +
        Entry("--list-formats", "the formats this installation reads and writes") +
        Entry("--", "ends the options: a file may then begin with '-'") +
        "\nTokens (OP or OP=ARG,ARG...; every argument is checked before IN is read):\n";
    s += TokenList();
    // TokenList ends with an empty line, which sets this paragraph apart; the newline that Wrap
    // adds and the one before "Examples" do the same below it.
    s += Wrap("Exit status: 0 success; 1 an operation or file error (the batch form: any file failed); 2 a usage "
              "error.", 0, 0);
    s += "\nExamples:\n"
         "  glarion photo.jpg edges.png blur sobel=vertical\n"
         "  glarion --format png - - invert < in.jpg > out.png\n"
         "  glarion --out-dir small --format jpg --quality 85 zoomout=2 -- *.png\n";
    return s;
}

}  // namespace cli
