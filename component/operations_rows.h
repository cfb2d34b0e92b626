// Builders for the rows of the operation table, shared by the family files
// (operations_point.cpp, operations_filters.cpp, operations_geometry.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glarion/operations.h>

namespace glarion::rows {

using TTable = std::vector<TOperation>;

void AddPointOperations(TTable& Table);
void AddFilterOperations(TTable& Table);
void AddGeometryOperations(TTable& Table);

// An integer from Min to Max.
TArgument Integer(std::string Name, std::string Label, int64_t Min, int64_t Max);
// A byte 0..255 (a mask or a bit count).
TArgument Byte(std::string Name, std::string Label);
// Any 32-bit signed count, Default for callers that take keywords.
TArgument Count(std::string Name, std::string Label, int64_t Default);
TArgument Real(std::string Name, std::string Label);
// An item of Choices; an empty Label lists the items in the usage.
TArgument Choice(std::string Name, std::string Label, const TEnumeration& Choices);
// vertical (the default) or horizontal, as a member function's Vertical.
TArgument Orientation();
// An optional last word, Name itself.
TArgument Flag(std::string Name);
TArgument Picture(std::string Name, std::string Label);
TArgument Kernel(std::string Name);
// A side of a new size (see TArgKind::Extent), 0 for callers that take
// keywords.
TArgument Extent(std::string Name, std::string Label);
// A that the tool's token may leave out, Default then.
TArgument Optional(TArgument A, int64_t Default);

// Calls of the common shapes of member function, for a row's Call.
template <void (TGlarion::*Op)()>
void CallPlain(TGlarion& G, const TArgValues&) {
    (G.*Op)();
}
template <void (TGlarion::*Op)(uint8_t)>
void CallByte(TGlarion& G, const TArgValues& A) {
    (G.*Op)(static_cast<uint8_t>(A[0].Integer));
}
template <void (TGlarion::*Op)(int32_t)>
void CallCount(TGlarion& G, const TArgValues& A) {
    (G.*Op)(static_cast<int32_t>(A[0].Integer));
}
template <void (TGlarion::*Op)(bool)>
void CallOriented(TGlarion& G, const TArgValues& A) {
    (G.*Op)(A[0].Integer != 0);
}
template <void (TGlarion::*Op)(TDirection)>
void CallDirected(TGlarion& G, const TArgValues& A) {
    (G.*Op)(static_cast<TDirection>(A[0].Integer));
}

// Gives every row from First on the family Family.
void SetFamily(TTable& Table, size_t First, const std::string& Family);

}  // namespace glarion::rows
