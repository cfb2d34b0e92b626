// The Python face of the operation table: each row's method name, its
// parameters with their types and defaults, its docstring and its line in
// the type stub. Shared by the module's bindings and the stub generator, so
// that the two always agree.
#pragma once

#include <string>
#include <vector>

#include <glarion/operations.h>

namespace glarion_python {

struct TParameter {
    std::string Name;
    std::string Type;     // as the stub writes it: "int", "Direction"
    std::string Default;  // Python's text, "" when the parameter is required
    size_t Argument;      // the table argument it belongs to
};

// A kernel argument is five parameters (weights, anchor, multiplier,
// divisor, bias); every other argument one.
std::vector<TParameter> Parameters(const glarion::TOperation& Op);

// "add(self, v: int) -> Image"
std::string Signature(const glarion::TOperation& Op);

// The row's sentence, and what the kinds of its arguments take in Python.
std::string Docstring(const glarion::TOperation& Op);

// The stub's lines: "    def add(self, v: int) -> Image: ..." for a
// method, a class with its members for an enumeration.
std::string StubMethod(const glarion::TOperation& Op);
std::string StubEnumeration(const glarion::TEnumeration& E);
// The line of the package's function of the same name on arrays:
// "def add(array: ..., v: int, *, out: ... = None) -> ...: ...".
std::string StubFunction(const glarion::TOperation& Op);

// An item's Python name: "top_right" -> "TOP_RIGHT".
std::string MemberName(const std::string& Item);

}  // namespace glarion_python
