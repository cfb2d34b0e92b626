// The operation table's common part: lookup, the names and texts made from a
// row, the strict parsing of argument texts, and the kernel factory.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "operations_rows.h"

namespace glarion {

namespace {

// Rows keep the order in which they are added here, and FindOperation and Enumerations walk the
// table in that order.
std::vector<TOperation> BuildTable() {
    std::vector<TOperation> table;
    rows::AddPointOperations(table);
    rows::AddFilterOperations(table);
    rows::AddGeometryOperations(table);
    return table;
}

// Being noreturn, it lets value-returning functions such as ParseChoice end in a refusal without a
// return statement after it.
[[noreturn]] void Refuse(const std::string& Why) { throw EGlarionArgument(Why); }

std::string Quoted(std::string_view Text) {
    std::string quoted(1, '\'');
    quoted.append(Text).push_back('\'');
    return quoted;
}

// Doc with each {name} replaced by Show(argument).
template <class F>
std::string Expand(const TOperation& Op, F Show) {
    std::string out;
    for (size_t i = 0; i < Op.Doc.size(); ++i) {
        // Only an opening brace starts a lookup. In "2^({order}-1)" the search finds the closing
        // brace, and the text between the two, "order", is compared with the argument names.
        const size_t close = Op.Doc[i] == '{' ? Op.Doc.find('}', i) : std::string::npos;
        const auto arg = close == std::string::npos
                             ? Op.Arguments.end()
                             : std::find_if(Op.Arguments.begin(), Op.Arguments.end(), [&](const TArgument& A) {
                                   return A.Name == std::string_view(Op.Doc).substr(i + 1, close - i - 1);
                               });
        // Ordinary characters come through here too, as do a brace without a partner and a name
        // that no argument has; these stay in the text as written.
        if (arg == Op.Arguments.end()) {
            out += Op.Doc[i];
            continue;
        }
        out += Show(*arg);
        // Puts i on the closing brace, so that the loop's increment goes on with the character
        // after it.
        i = close;
    }
    return out;
}

// Keeps the order of Items, so the index ParseChoice finds among these words is also the item's
// position in the enumeration.
std::vector<std::string> Words(const TEnumeration& E) {
    std::vector<std::string> words;
    for (const auto& item : E.Items) words.push_back(ItemWord(item));
    return words;
}

std::string Joined(const std::vector<std::string>& Parts, const char* Between) {
    std::string out;
    for (const auto& p : Parts) out += (out.empty() ? "" : Between) + p;
    return out;
}

// The usage text of one argument: its label, or its choices.
std::string UsageOf(const TArgument& A) {
    // A label wins over the choices. Flip's mode has an empty one, so its usage lists the words
    // themselves: vertical|horizontal|both.
    if (!A.Label.empty()) return A.Label;
    if (A.Kind == TArgKind::Orientation) return "vertical|horizontal";
    return A.Choices ? Joined(Words(*A.Choices), "|") : A.Name;
}

int32_t ParseInt32(std::string_view Text) { return static_cast<int32_t>(ParseInteger(Text, INT32_MIN, INT32_MAX)); }

// W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS, then W x H weights, v0 the bottom-left.
TArgValue ParseKernel(const std::vector<std::string>& Texts) {
    // Seven leading numbers and at least one weight, the 1 x 1 kernel. The check also has to
    // precede the reads of Texts[0] to Texts[6] below.
    if (Texts.size() < 8)
        Refuse("expected W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS and W x H weights, got " + std::to_string(Texts.size()) +
               " argument" + (Texts.size() == 1 ? "" : "s"));
    const auto w = static_cast<int32_t>(ParseInteger(Texts[0], 1, INT32_MAX));
    const auto h = static_cast<int32_t>(ParseInteger(Texts[1], 1, INT32_MAX));
    // Multiplied in 64 bits, since two sides of up to INT32_MAX would overflow 32. A 3 x 3 kernel
    // gives 9 and so needs 16 texts in all.
    const int64_t count = int64_t{w} * h;
    if (static_cast<int64_t>(Texts.size()) - 7 != count)
        Refuse("expected " + std::to_string(w) + " x " + std::to_string(h) + " = " + std::to_string(count) +
               " weights, got " + std::to_string(Texts.size() - 7));
    // The anchor counts from 0, so a width of 3 allows 0 to 2. The sides are known to be at least
    // 1 by now, which keeps the upper bounds from going negative.
    const auto cx = static_cast<int32_t>(ParseInteger(Texts[2], 0, w - 1));
    const auto cy = static_cast<int32_t>(ParseInteger(Texts[3], 0, h - 1));
    const int32_t multiplier = ParseInt32(Texts[4]), divisor = ParseInt32(Texts[5]), bias = ParseInt32(Texts[6]);
    std::vector<int32_t> weights;
    for (size_t i = 7; i < Texts.size(); ++i) weights.push_back(ParseInt32(Texts[i]));
    TArgValue v;
    v.Kernel = MakeKernel(weights, w, h, cx, cy, multiplier, divisor, bias);
    return v;
}

// Turns one text into a value by the argument's kind, or throws through Refuse. Choices,
// orientations and flags all end up in Integer, which is where the rows' calls read them.
TArgValue ParseOne(const TArgument& A, const std::string& Text) {
    TArgValue v;
    switch (A.Kind) {
        case TArgKind::Integer:
            v.Integer = ParseInteger(Text, A.Min, A.Max);
            // The remainder is taken of the value itself, not of its distance from Min. Rotate has
            // Min 90 and Step 90, so 180 passes and 100, with remainder 10, is refused.
            if (v.Integer % A.Step != 0)
                Refuse(Quoted(Text) + " is not a multiple of " + std::to_string(A.Step) + " from " +
                       std::to_string(A.Min) + " to " + std::to_string(A.Max));
            break;
        case TArgKind::Extent: v = ParseExtent(Text, A.Max); break;
        case TArgKind::Real: v.Real = ParseSingle(Text); break;
        case TArgKind::Choice: v.Integer = static_cast<int64_t>(ParseChoice(Text, Words(*A.Choices))); break;
        // "vertical" is word 0 and is stored as 1, "horizontal" as 0, the same coding as the
        // default that rows::Orientation sets.
        case TArgKind::Orientation: v.Integer = ParseChoice(Text, {"vertical", "horizontal"}) == 0; break;
        // ParseChoice is called only for its refusal of a text other than the flag's name; the
        // comma operator drops its index and stores 1.
        case TArgKind::Flag: v.Integer = (ParseChoice(Text, {A.Name}), 1); break;
        case TArgKind::Picture:
            // Only the name is kept here. AlphaBlend's row reads the Picture member instead, which
            // therefore has to be set before its Call runs.
            if (Text.empty()) Refuse(A.Label + " is empty");
            v.File = Text;
            break;
        case TArgKind::Kernel: v = ParseKernel({Text}); break;  // a kernel is its row's only argument
    }
    return v;
}

}  // namespace

// Item positions are cast straight to TDirection, so the order here must match that type:
// "topright" is position 4. The static object keeps one address, which arguments store and
// Enumerations compares.
const TEnumeration& Directions() {
    static const TEnumeration e{"Direction",
                                "Neighbours on screen, in the order of a direction pad.",
                                {"top", "bottom", "right", "left", "top_right", "bottom_right", "bottom_left",
                                 "top_left"}};
    return e;
}

// Flip's row casts the position to TFlipMode, "horizontal" being 1, so a new item must go where
// its enumerator stands.
const TEnumeration& FlipModes() {
    static const TEnumeration e{"FlipMode",
                                "VERTICAL turns the picture upside down, HORIZONTAL mirrors it, BOTH does both.",
                                {"vertical", "horizontal", "both"}};
    return e;
}

// Positions become TResizeFilter values. Resize's row gives its default as rfLinear, so an omitted
// filter and the word "linear" agree only while both orders match.
const TEnumeration& ResizeFilters() {
    static const TEnumeration e{"ResizeFilter",
                                "NEAREST repeats or drops pixels, LINEAR interpolates between the nearest two in "
                                "each direction, AREA averages what a new pixel covers, LANCZOS3 is a three-lobed "
                                "Lanczos window.",
                                {"nearest", "linear", "area", "lanczos3"}};
    return e;
}

// The position is cast to TAlphaBlendOp in AlphaBlend's row, so items must not be reordered on
// their own.
const TEnumeration& BlendOps() {
    static const TEnumeration e{"BlendOp", "Porter-Duff operators of alpha blending.",
                                {"over", "in", "out", "atop", "xor", "plus"}};
    return e;
}

// Built on the first call and const from then on, which is what keeps the row pointers handed out
// by FindOperation valid.
const std::vector<TOperation>& Operations() {
    static const std::vector<TOperation> table = BuildTable();
    return table;
}

// The comparison is exact and against the lower-case name: "motionblur" finds its row,
// "MotionBlur" gives nullptr.
const TOperation* FindOperation(std::string_view Token) {
    for (const auto& op : Operations())
        if (TokenName(op) == Token) return &op;
    return nullptr;
}

// "top_right" becomes "topright". ParseChoice compares with this form, so a text with the
// underscore is refused.
std::string ItemWord(const std::string& Item) {
    std::string word = Item;
    std::erase(word, '_');
    return word;
}

// Enumerations are told apart by address, not by content. Compass, Emboss and MotionBlur all point
// at Directions(), which is therefore listed once, where it first appears.
std::vector<const TEnumeration*> Enumerations() {
    std::vector<const TEnumeration*> out;
    for (const auto& op : Operations())
        for (const auto& a : op.Arguments)
            if (a.Choices && std::find(out.begin(), out.end(), a.Choices) == out.end()) out.push_back(a.Choices);
    return out;
}

std::string TokenName(const TOperation& Op) {
    std::string name = Op.Name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// Puts an underscore before each capital except a leading one, when name is still empty:
// "MotionBlur" becomes "motion_blur".
std::string MethodName(const TOperation& Op) {
    std::string name;
    for (const char c : Op.Name) {
        if (std::isupper(static_cast<unsigned char>(c)) && !name.empty()) name += '_';
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// A flag's bracket closes at once, while those of optional arguments are collected in open and
// closed at the end. AlphaBlend gives alphablend=FILE,OP,ALPHA,BITMAPALPHA[,premultiplied].
std::string Usage(const TOperation& Op) {
    std::string usage = TokenName(Op), open;
    for (size_t i = 0; i < Op.Arguments.size(); ++i) {
        const TArgument& a = Op.Arguments[i];
        const std::string sep = i == 0 ? "=" : ",";
        if (a.Kind == TArgKind::Flag) {
            usage += "[" + sep + a.Name + "]";
        } else if (a.Optional) {
            // resize=W[,H[,FILTER]]: each optional argument inside the one before.
            usage += "[" + sep + UsageOf(a);
            open += "]";
        } else {
            usage += sep + UsageOf(a);
        }
    }
    return usage + open;
}

std::string HelpLine(const TOperation& Op) { return Expand(Op, UsageOf); }

// Compass's row becomes "Compass gradient towards `direction`." with the argument's name, where
// HelpLine shows its label DIR.
std::string DocSentence(const TOperation& Op) {
    std::string s = Expand(Op, [](const TArgument& A) { return "`" + A.Name + "`"; });
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + ".";
}

// Texts are matched to arguments by position. The result has one value per argument even when
// trailing texts are missing, so a row's Call may index each of its arguments.
TArgValues ParseArguments(const TOperation& Op, const std::vector<std::string>& Texts) {
    if (Op.Arguments.size() == 1 && Op.Arguments[0].Kind == TArgKind::Kernel) return {ParseKernel(Texts)};
    // Flags and optional arguments may be left out: AlphaBlend has five arguments, four of them
    // required, and so takes four or five texts.
    const auto required = static_cast<size_t>(
        std::count_if(Op.Arguments.begin(), Op.Arguments.end(),
                      [](const TArgument& A) { return A.Kind != TArgKind::Flag && !A.Optional; }));
    CheckArgumentCount(Texts.size(), required, Op.Arguments.size());
    TArgValues values(Op.Arguments.size());
    for (size_t i = 0; i < Op.Arguments.size(); ++i) {
        // A missing argument gets its default only if it is Optional. HasDefault alone does not
        // allow leaving it out, so MotionBlur's passes must be given here. A missing flag keeps
        // the initial value.
        if (i < Texts.size()) values[i] = ParseOne(Op.Arguments[i], Texts[i]);
        else if (Op.Arguments[i].Optional) values[i].Integer = Op.Arguments[i].Default;
    }
    return values;
}

namespace {

std::vector<std::string> SplitExample(const std::string& Example) {
    std::vector<std::string> parts;
    // No text means no arguments, not one empty argument; otherwise an operation without arguments
    // would fail the count check.
    if (Example.empty()) return parts;
    size_t start = 0;
    for (size_t comma; (comma = Example.find(',', start)) != std::string::npos; start = comma + 1)
        parts.push_back(Example.substr(start, comma - start));
    parts.push_back(Example.substr(start));
    return parts;
}

}  // namespace

TArgValues ParseExample(const TOperation& Op, const std::string& Example) {
    return ParseArguments(Op, SplitExample(Example));
}

// Kernels are titled by their size, as in ApplyKernel(3x3), in place of the long list of weights;
// other examples are shown whole, as in MotionBlur(topright,1).
std::string ExampleTitle(const TOperation& Op, const std::string& Example) {
    if (Example.empty()) return Op.Name;
    const std::vector<std::string> parts = SplitExample(Example);
    const bool kernel = !Op.Arguments.empty() && Op.Arguments[0].Kind == TArgKind::Kernel && parts.size() >= 2;
    std::string title = Op.Name;
    title.push_back('(');
    title.append(kernel ? parts[0] + "x" + parts[1] : Example).push_back(')');
    return title;
}

int64_t ParseInteger(std::string_view Text, int64_t Min, int64_t Max) {
    int64_t v = 0;
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;  // from_chars takes no plus sign
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // from_chars stops at the first character it can't use, so for "12x" ptr falls short of last.
    // A number too large for 64 bits, or a lone plus sign, is reported in ec.
    if (Text.empty() || ec != std::errc() || ptr != last || v < Min || v > Max)
        Refuse(Quoted(Text) + " is not an integer from " + std::to_string(Min) + " to " + std::to_string(Max));
    return v;
}

// "60" is a count of pixels in Integer; "60%" puts 60 in Real and sets Percent, which tells
// readers which of the two fields counts.
TArgValue ParseExtent(std::string_view Text, int64_t Max) {
    TArgValue v;
    if (Text.empty() || Text.back() != '%') {
        v.Integer = ParseInteger(Text, 0, Max);
        return v;
    }
    const std::string_view number = Text.substr(0, Text.size() - 1);
    double percent = 0;
    // ParseReal's message would quote the text without its percent sign. Setting 0 instead leads
    // to the refusal below, which quotes all of it.
    try {
        percent = ParseReal(number);
    } catch (const EGlarionArgument&) {
        percent = 0;
    }
    // Written as a negated comparison so that a NaN, which from_chars can read, is refused too;
    // the upper bound also stops infinity.
    if (!(percent > 0) || percent > 1e9) Refuse(Quoted(Text) + " is not a percentage above 0");
    v.Real = static_cast<float>(percent);
    v.Percent = true;
    return v;
}

namespace {

template <class T>
std::from_chars_result ReadNumber(std::string_view Text, T& Value) {
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;
    auto r = std::from_chars(first, last, Value);
    // Leftover characters count as a malformed number, but a range error keeps its own code, which
    // ParseSingle needs to tell the two apart.
    if (r.ec == std::errc() && r.ptr != last) r.ec = std::errc::invalid_argument;
    return r;
}

}  // namespace

double ParseReal(std::string_view Text) {
    double v = 0;
    if (Text.empty() || ReadNumber(Text, v).ec != std::errc()) Refuse(Quoted(Text) + " is not a number");
    return v;
}

// Reads directly as float and turns to double only after a range error: "1e-50" then gives zero,
// "1e40" is refused.
float ParseSingle(std::string_view Text) {
    float v = 0;
    const std::errc ec = Text.empty() ? std::errc::invalid_argument : ReadNumber(Text, v).ec;
    if (ec == std::errc()) return v;
    if (ec != std::errc::result_out_of_range) Refuse(Quoted(Text) + " is not a number");
    // Past single precision's range one way or the other: a value too small
    // for it rounds to a zero of its sign, one too large is refused.
    const double d = ParseReal(Text);
    // Only values outside float's range get here, so a magnitude below 1 must mean too small. The
    // cast keeps the sign, and "-1e-50" gives a negative zero.
    if (std::fabs(d) < 1) return std::copysign(0.0f, static_cast<float>(d));
    Refuse(Quoted(Text) + " is out of range");
}

void CheckArgumentCount(size_t Given, size_t Min, size_t Max) {
    if (Given >= Min && Given <= Max) return;
    const std::string want = Min == Max ? std::to_string(Min) : std::to_string(Min) + " to " + std::to_string(Max);
    Refuse("expected " + want + " argument" + (Max == 1 && Min == 1 ? "" : "s") + ", got " + std::to_string(Given));
}

size_t ParseChoice(std::string_view Text, const std::vector<std::string>& Words) {
    for (size_t i = 0; i < Words.size(); ++i)
        if (Words[i] == Text) return i;
    Refuse(Quoted(Text) + " is not one of " + Joined(Words, ", "));
}

// Checks size and anchor again for callers that don't come through ParseKernel, and throws
// EGlarionKernel where the parser throws EGlarionArgument. The caller owns the result.
std::unique_ptr<TGlarionKernel> MakeKernel(std::span<const int32_t> Weights, int32_t Width, int32_t Height,
                                           int32_t CenterX, int32_t CenterY, int32_t Multiplier, int32_t Divisor,
                                           int32_t Bias) {
    if (Width < 1 || Height < 1 || CenterX < 0 || CenterX >= Width || CenterY < 0 || CenterY >= Height ||
        Weights.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height))
        throw EGlarionKernel("Kernel size or anchor out of range.");
    auto kernel = std::make_unique<TGlarionKernel>(nullptr);
    kernel->SetWidth(Width);
    kernel->SetHeight(Height);
    for (int32_t row = 0; row < Height; ++row)
        for (int32_t col = 0; col < Width; ++col)
            kernel->SetValues(col, row, Weights[static_cast<size_t>(col) + static_cast<size_t>(row) * size_t(Width)]);
    kernel->SetCenterX(CenterX);
    kernel->SetCenterY(CenterY);
    kernel->SetMultiplier(Multiplier);
    kernel->SetDivisor(Divisor);
    kernel->SetBias(Bias);
    return kernel;
}

namespace rows {

TArgument Integer(std::string Name, std::string Label, int64_t Min, int64_t Max) {
    return {TArgKind::Integer, std::move(Name), std::move(Label), Min, Max};
}

TArgument Byte(std::string Name, std::string Label) { return Integer(std::move(Name), std::move(Label), 0, 255); }

// Accepts the full 32-bit range, negatives included, so the calls can cast to int32_t without loss
// and the operation decides what a count below 1 does.
TArgument Count(std::string Name, std::string Label, int64_t Default) {
    TArgument a = Integer(std::move(Name), std::move(Label), INT32_MIN, INT32_MAX);
    a.HasDefault = true;
    a.Default = Default;
    return a;
}

TArgument Real(std::string Name, std::string Label) { return {TArgKind::Real, std::move(Name), std::move(Label)}; }

// Stores the address, so Choices must outlive the table; pass one of the static enumerations, not
// a temporary.
TArgument Choice(std::string Name, std::string Label, const TEnumeration& Choices) {
    TArgument a{TArgKind::Choice, std::move(Name), std::move(Label)};
    a.Choices = &Choices;
    return a;
}

TArgument Orientation() {
    TArgument a{TArgKind::Orientation, "vertical", ""};
    a.HasDefault = true;
    a.Default = 1;
    return a;
}

TArgument Flag(std::string Name) {
    TArgument a{TArgKind::Flag, Name, Name};
    a.HasDefault = true;
    return a;
}

TArgument Picture(std::string Name, std::string Label) {
    return {TArgKind::Picture, std::move(Name), std::move(Label)};
}

// The upper limit applies to pixel counts only, as ParseExtent has its own bound for percentages.
// Zero is let through for Resize, where it means following the other side.
TArgument Extent(std::string Name, std::string Label) {
    TArgument a{TArgKind::Extent, std::move(Name), std::move(Label), 0, INT32_MAX};
    a.HasDefault = true;
    return a;
}

// Wraps the result of another builder, as in Optional(Extent("height", "H"), 0). Since texts are
// matched by position, optional arguments belong after the required ones.
TArgument Optional(TArgument A, int64_t Default) {
    A.Optional = true;
    A.HasDefault = true;
    A.Default = Default;
    return A;
}

// Must be its row's only argument, because ParseArguments hands over the whole list of texts only
// in that case.
TArgument Kernel(std::string Name) {
    return {TArgKind::Kernel, std::move(Name), "W,H,CX,CY,MULTIPLIER,DIVISOR,BIAS,v0,v1,..."};
}

// Labels everything from First to the end of the table, so it has to run before rows of the next
// family are added.
void SetFamily(TTable& Table, size_t First, const std::string& Family) {
    for (size_t i = First; i < Table.size(); ++i) Table[i].Family = Family;
}

}  // namespace rows

}  // namespace glarion
