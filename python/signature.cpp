/*
 * Turns one row of the operation table into Python source text. Parameters maps the table's
 * arguments to Python parameters, and ParameterList joins them behind self for Signature and
 * StubMethod. StubFunction walks them itself, since its list starts with an array and accepts
 * arrays where a method wants an Image. An empty default text means a required parameter
 * throughout.
 */
#include "signature.h"

#include <algorithm>
#include <cctype>

namespace glarion_python {

using glarion::TArgKind;

namespace {

std::string TypeOf(const glarion::TArgument& A) {
    switch (A.Kind) {
        case TArgKind::Integer: return "int";
        case TArgKind::Real: return "float";
        case TArgKind::Choice: return "Union[" + A.Choices->Name + ", int]";  // an IntEnum, or its value
        case TArgKind::Orientation:
        case TArgKind::Flag: return "bool";
        case TArgKind::Picture: return "Image";
        case TArgKind::Kernel: return "npt.ArrayLike";
        case TArgKind::Extent: return "int | str";
    }
    return "object";
}

std::string DefaultOf(const glarion::TArgument& A) {
    if (!A.HasDefault) return "";
    if (A.Kind == TArgKind::Orientation || A.Kind == TArgKind::Flag) return A.Default != 0 ? "True" : "False";
    // Default is an index into Items and must lie within it: with items "left" and "right" in an
    // enumeration Direction, 1 gives "Direction.RIGHT".
    if (A.Kind == TArgKind::Choice) return A.Choices->Name + "." + MemberName(A.Choices->Items[static_cast<size_t>(A.Default)]);
    return std::to_string(A.Default);
}

std::string ParameterList(const glarion::TOperation& Op) {
    std::string list = "self";
    for (const TParameter& p : Parameters(Op))
        list += ", " + p.Name + ": " + p.Type + (p.Default.empty() ? "" : " = " + p.Default);
    return list;
}

}  // namespace

std::vector<TParameter> Parameters(const glarion::TOperation& Op) {
    std::vector<TParameter> out;
    for (size_t i = 0; i < Op.Arguments.size(); ++i) {
        const glarion::TArgument& a = Op.Arguments[i];
        out.push_back({a.Name, TypeOf(a), DefaultOf(a), i});
        // The four extra parameters carry the kernel's own index, so a kernel at 0 gives five
        // entries with Argument 0 and the next table argument has 1. They have defaults, so a
        // required argument cannot follow a kernel: Python refuses that order.
        if (a.Kind != TArgKind::Kernel) continue;
        out.push_back({"anchor", "Optional[Tuple[int, int]]", "None", i});
        out.push_back({"multiplier", "int", "1", i});
        out.push_back({"divisor", "int", "1", i});
        out.push_back({"bias", "int", "0", i});
    }
    return out;
}

std::string Signature(const glarion::TOperation& Op) {
    return glarion::MethodName(Op) + "(" + ParameterList(Op) + ") -> Image";
}

std::string Docstring(const glarion::TOperation& Op) {
    // The tool's line tells of a kernel in its own comma-separated terms:
    // Python's arguments are told instead.
    for (const auto& a : Op.Arguments)
        if (a.Kind == TArgKind::Kernel)
            return "Correlation with an integer kernel: " + a.Name +
                   " is a 2-D array, top row first as the picture is seen; anchor (column, row) is counted the same "
                   "way, the centre by default. Each sum is scaled by multiplier / divisor (rounding halves away "
                   "from zero), bias added, limited to 0..255; pixels whose window leaves the picture become black.";
    // Only rows without a kernel get here; each picture argument adds a paragraph of its own.
    std::string doc = glarion::DocSentence(Op);
    for (const auto& a : Op.Arguments)
        if (a.Kind == TArgKind::Picture) doc += "\n\n" + a.Name + " is another Image (this one too).";
    return doc;
}

std::string StubMethod(const glarion::TOperation& Op) {
    return "    def " + glarion::MethodName(Op) + "(" + ParameterList(Op) + ") -> Image: ...\n";
}

std::string StubFunction(const glarion::TOperation& Op) {
    std::string list = "array: Union[_Picture, Image]";
    for (const TParameter& p : Parameters(Op)) {
        const std::string type = p.Type == "Image" ? "Union[Image, _Picture]" : p.Type;
        list += ", " + p.Name + ": " + type + (p.Default.empty() ? "" : " = " + p.Default);
    }
    // The bare star makes out keyword-only, so it cannot be mistaken for one of the operation's
    // own arguments.
    return "def " + glarion::MethodName(Op) + "(" + list + ", *, out: Optional[_Picture] = None) -> _Picture: ...\n";
}

std::string MemberName(const std::string& Item) {
    std::string name = Item;
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

std::string StubEnumeration(const glarion::TEnumeration& E) {
    std::string s = "class " + E.Name + "(IntEnum):\n";
    // A member's value is its position in Items, the same number DefaultOf uses as an index.
    for (size_t i = 0; i < E.Items.size(); ++i) s += "    " + MemberName(E.Items[i]) + " = " + std::to_string(i) + "\n";
    return s;
}

}  // namespace glarion_python
