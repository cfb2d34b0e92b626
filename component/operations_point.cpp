// The point operations' rows of the operation table.
#include "operations_rows.h"

namespace glarion::rows {

namespace {

// These operations share one shape, a single byte argument, so each row here lists only what
// differs and the loop below expands it into a TOperation. The shift counts wrap inside the member
// functions: 33 acts as 1, while 8 to 31 clear every channel.
void AddByteOperations(TTable& Table) {
    const struct {
        const char* Name;
        const char* Doc;
        // A plain function pointer is enough, since CallByte has the member function fixed as its
        // template argument.
        void (*Call)(TGlarion&, const TArgValues&);
        // CallByte reads A[0] alone, so a row takes exactly one argument.
        TArgument Arg;
        const char* Example;
    } bytes[] = {
        {"LogicalAnd", "every channel AND the mask {mask} (0..255)", CallByte<&TGlarion::LogicalAnd>,
         Byte("mask", "M"), "15"},
        {"LogicalOr", "every channel OR the mask {mask} (0..255)", CallByte<&TGlarion::LogicalOr>,
         Byte("mask", "M"), "15"},
        {"LogicalXor", "every channel XOR the mask {mask} (0..255)", CallByte<&TGlarion::LogicalXor>,
         Byte("mask", "M"), "15"},
        {"ShiftLeft", "shifts every channel left by {n} (0..255, taken mod 32) bits", CallByte<&TGlarion::ShiftLeft>,
         Byte("n", "N"), "1"},
        {"ShiftRight", "shifts every channel right by {n} (0..255, taken mod 32) bits",
         CallByte<&TGlarion::ShiftRight>, Byte("n", "N"), "1"},
    };
    for (const auto& b : bytes)
        Table.push_back({.Name = b.Name, .Doc = b.Doc, .Arguments = {b.Arg}, .Call = b.Call, .Examples = {b.Example}});
}

}  // namespace

void AddPointOperations(TTable& Table) {
    // An index, not an iterator, because push_back may reallocate the table.
    const size_t first = Table.size();
    // The limits are those of int16_t, so the casts in Add and Subtract lose nothing.
    const TArgument value = Integer("v", "V", -32768, 32767);
    Table.push_back({.Name = "Invert", .Doc = "negative: every channel c becomes 255 - c",
                     .Call = CallPlain<&TGlarion::Invert>});
    Table.push_back({.Name = "Square", .Doc = "every channel c becomes c * c, limited to 255",
                     .Call = CallPlain<&TGlarion::Square>});
    Table.push_back({.Name = "Grey",
                     .Doc = "every pixel becomes its luma, 0.299 red + 0.587 green + 0.114 blue (BT.601)",
                     .Call = CallPlain<&TGlarion::Grey>,
                     .Greys = true});
    Table.push_back({.Name = "Add",
                     .Doc = "adds {v} (-32768..32767) to every channel, limited to 0..255",
                     .Arguments = {value},
                     .Call = [](TGlarion& G, const TArgValues& A) { G.Add(static_cast<int16_t>(A[0].Integer)); },
                     .Examples = {"5"}});
    // The order of Arguments fixes the indices in Call: A[0] is v, A[1] the flag. With 255,reverse
    // a channel of 200 becomes 55, as Invert would make it.
    Table.push_back({.Name = "Subtract",
                     .Doc = "subtracts {v} from every channel ({reverse}: the channel from {v}), limited to 0..255",
                     .Arguments = {value, Flag("reverse")},
                     .Call =
                         [](TGlarion& G, const TArgValues& A) {
                             G.Subtract(static_cast<int16_t>(A[0].Integer), A[1].Integer != 0);
                         },
                     .Examples = {"5", "255,reverse"}});
    // Halves go to the even neighbour: with 0.5, 5 becomes 2 and 7 becomes 4. A negative factor
    // gives 0.
    Table.push_back({.Name = "Multiply",
                     .Doc = "multiplies every channel by {f} (single precision), rounded halves to even, limited",
                     .Arguments = {Real("f", "F")},
                     .Call = [](TGlarion& G, const TArgValues& A) { G.Multiply(A[0].Real); },
                     .Examples = {"0.5", "0.9"}});
    AddByteOperations(Table);
    // Has to follow the last row added, since it covers everything from first to the end; rows
    // already in Table on entry keep their family.
    SetFamily(Table, first, "Point operations");
}

}  // namespace glarion::rows
