// The operation table: one row per operation of TGlarion, with its name,
// family, arguments (kinds, ranges, defaults), one line of documentation,
// its flags and a call into the member function. The glarion tool's tokens,
// the Python methods and their stub, the chain fuzzer and the benchmarks
// are all made from it, so they cannot drift apart.
//
// Adding an operation:
// 1. Write the member function of TGlarion (and its test beside the
//    family's other tests in tests/component).
// 2. Add one row to the family's list in component/operations_*.cpp: the
//    member function's name ("ZoomIn"), the help line, the arguments and a
//    call that unpacks them. Set Resamples when pixels leave their places,
//    ResultSize when the picture may grow, MapPlane when pixels move but
//    stay whole (a carried alpha plane then follows them), Passes when it
//    repeats a pass a count of times, and Examples (the argument texts the
//    benchmarks and the gallery run).
// 3. Nothing else: the tool's token (`zoomin=N`), its --help line, the
//    Python method (`zoom_in(order=2)`), its docstring and stub entry come
//    from the row. tests/component/operations_test.cpp runs every row's
//    examples.
//
// Names: the row's Name is the member function's. The tool's token is that
// name in lower case; the Python method is it in snake_case. An argument's
// Name is its Python keyword, its Label its placeholder in the tool's usage
// line. In Doc, {name} stands for an argument: the tool shows its Label,
// Python its name.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glarion/glarion.h>

#pragma GCC visibility push(default)

namespace glarion {

// An argument that cannot be used; the message says why, without the
// operation's name ("'5x' is not an integer from 0 to 255").
class EGlarionArgument : public EGlarion {
    using EGlarion::EGlarion;
};

// The named values of one of the component's enumerations (TDirection,
// TFlipMode, TAlphaBlendOp), in the order of their values.
struct TEnumeration {
    std::string Name;                // the type's name for callers: "Direction"
    std::string Doc;                 // one line
    std::vector<std::string> Items;  // snake_case: "top_right"; the tool's word drops the '_'
};

// The items of TDirection, TFlipMode, TAlphaBlendOp and TResizeFilter, each
// built once and kept for the program's life.
const TEnumeration& Directions();
const TEnumeration& FlipModes();
const TEnumeration& BlendOps();
const TEnumeration& ResizeFilters();
// Every enumeration an argument refers to, each once.
std::vector<const TEnumeration*> Enumerations();

// The word the tool takes for an item: "top_right" -> "topright".
std::string ItemWord(const std::string& Item);

// What an argument is, and so how it is parsed and which field of
// TArgValue holds it.
enum class TArgKind : uint8_t {
    Integer,      // an integer from Min to Max
    Real,         // a single-precision number
    Choice,       // an item of Choices, as its index
    Orientation,  // vertical (1) or horizontal (0)
    Flag,         // an optional last word, the argument's Name: 1 when given
    Picture,      // a second picture: a file to load, or an image object
    Kernel,       // the weights with their size, anchor, multiplier, divisor, bias
    // A side of a new size: pixels from 0 to Max (0: the side the aspect
    // ratio gives), or "P%", P percent of the picture's side (P > 0).
    Extent,
};

// One argument of an operation: its kind, names and range.
struct TArgument {
    TArgKind Kind = TArgKind::Integer;  // how it is parsed
    std::string Name = {};   // Python's keyword, lower case: "bitmap_alpha"
    std::string Label = {};  // in the tool's usage: "ALPHA"; empty: the choices as a|b|c
    // The range of an Integer, both ends included; Max also bounds an Extent.
    int64_t Min = 0, Max = 0;
    const TEnumeration* Choices = nullptr;  // Choice
    // The value callers that take keywords may leave out. The tool's tokens
    // give every argument but a Flag and an Optional one.
    bool HasDefault = false;
    int64_t Default = 0;
    // The tool's token may end before this argument (every later one is
    // Optional too); it then takes Default.
    bool Optional = false;
    // Integer: the value is a multiple of Step.
    int64_t Step = 1;
};

// A parsed argument; the field its kind uses is set.
struct TArgValue {
    int64_t Integer = 0;  // Integer; Choice (the index); Orientation and Flag (0 or 1); Extent in pixels
    float Real = 0;       // Real; Extent as a percentage when Percent
    bool Percent = false;  // Extent
    std::string File;     // Picture given as text: the caller loads it
    const TBitmap* Picture = nullptr;  // Picture: the caller sets it before the call
    std::shared_ptr<const TGlarionKernel> Kernel;  // Kernel
};
// One parsed value per argument of an operation, in the arguments' order.
using TArgValues = std::vector<TArgValue>;

// A picture's size in pixels, wide enough for sizes an operation asks for.
struct TPictureSize {
    // Width and height in pixels.
    int64_t Width, Height;
};

// One row of the operation table (see the top of this header).
struct TOperation {
    std::string Name = {};    // the member function's: "LogicalAnd"
    std::string Family = {};  // the heading the operation is listed under
    std::string Doc = {};     // one line, no final full stop; {name} marks an argument
    std::vector<TArgument> Arguments = {};  // in the member function's order
    // Runs the member function with Args (one value per argument, parsed).
    void (*Call)(TGlarion& G, const TArgValues& Args) = nullptr;
    // Pixels leave their places (resampling): a plane carried beside the
    // picture, such as an alpha channel, cannot follow and is dropped.
    bool Resamples = false;
    // The picture's size afterwards, for callers that limit it; null where
    // the picture never grows.
    TPictureSize (*ResultSize)(const TArgValues& Args, int64_t Width, int64_t Height) = nullptr;
    // Moves a plane of one byte a pixel (Width x Height, row 0 the top row)
    // as the operation moves whole pixels; null where every pixel stays.
    // The plane may change size with the picture.
    void (*MapPlane)(const TArgValues& Args, std::vector<uint8_t>& Plane, int32_t Width, int32_t Height) = nullptr;
    // The passes Args ask for, for a progress display, where the operation
    // makes several (0: one, or a number only the picture decides); null
    // where it always makes one.
    int64_t (*Passes)(const TArgValues& Args) = nullptr;
    // The picture may come out at another size although no plane is
    // dropped (crop, quarter turns, resize); callers that restore the
    // picture between calls reload it.
    bool Reshapes = false;
    // Every pixel of the result is grey (three equal channels): a writer may
    // store the picture with one channel.
    bool Greys = false;
    // Argument texts, as the tool takes them, that show the operation at
    // work; none for an operation without arguments. A Picture argument's
    // text is its Label: the caller supplies the picture.
    std::vector<std::string> Examples = {};
};

// Every operation, family by family, in the order --help lists them.
const std::vector<TOperation>& Operations();

// The operation whose TokenName is Token, or null.
const TOperation* FindOperation(std::string_view Token);

// "LogicalAnd" -> "logicaland", and -> "logical_and".
std::string TokenName(const TOperation& Op);
std::string MethodName(const TOperation& Op);

// The tool's usage: "subtract=V[,reverse]".
std::string Usage(const TOperation& Op);
// Doc with each {name} as its Label: the tool's help line.
std::string HelpLine(const TOperation& Op);
// Doc with each {name} as `name`, begun with a capital and ended with a
// full stop: a docstring.
std::string DocSentence(const TOperation& Op);

// The arguments of a token, the comma-separated texts after its '=' (none
// without one), checked strictly against Op's ranges; throws
// EGlarionArgument.
TArgValues ParseArguments(const TOperation& Op, const std::vector<std::string>& Texts);

// An example's arguments ("" for none, else comma-separated texts) parsed
// as ParseArguments parses them, and its title for listings:
// "Subtract(255,reverse)", a kernel shown by its size, "ApplyKernel(3x3)".
TArgValues ParseExample(const TOperation& Op, const std::string& Example);
std::string ExampleTitle(const TOperation& Op, const std::string& Example);

// Strict readers of one text, the whole text being the value; each throws
// EGlarionArgument naming the text.
int64_t ParseInteger(std::string_view Text, int64_t Min, int64_t Max);
double ParseReal(std::string_view Text);
// Rounded once, straight to single precision; beyond its range is refused.
float ParseSingle(std::string_view Text);
size_t ParseChoice(std::string_view Text, const std::vector<std::string>& Words);
// A side of a new size as ParseArguments reads an Extent: "P%" (P > 0) or
// pixels from 0 to Max.
TArgValue ParseExtent(std::string_view Text, int64_t Max);
// Refuses Given texts unless Min <= Given <= Max ("expected 1 to 2 arguments, got 3").
void CheckArgumentCount(size_t Given, size_t Min, size_t Max);

// A kernel of Width x Height weights in storage order (column + row *
// Width, row 0 the bottom row on screen), anchored at (CenterX, CenterY);
// throws EGlarionKernel when the size is below 1, the anchor lies outside
// or the weights are not Width x Height.
std::unique_ptr<TGlarionKernel> MakeKernel(std::span<const int32_t> Weights, int32_t Width, int32_t Height,
                                           int32_t CenterX, int32_t CenterY, int32_t Multiplier = 1,
                                           int32_t Divisor = 1, int32_t Bias = 0);

}  // namespace glarion

#pragma GCC visibility pop
