// Tokens of the point operations.
#include "tokens.h"

namespace cli {

// Appends the rows in the order given here. Arguments are converted when a token is parsed, so the
// actions hold finished values and do no parsing of their own.
void AddPointTokens(TTokenTable& Table) {
    const size_t first = Table.size();
    Table.push_back(Plain("invert", "negative: every channel c becomes 255 - c", &TGlarion::Invert));
    Table.push_back(Plain("square", "every channel c becomes c * c, limited to 255", &TGlarion::Square));
    Table.push_back({"add", "add=V", "adds V (-32768..32767) to every channel, limited to 0..255",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 1, Token);
                         // The range is checked on the 64-bit value before the cast narrows it:
                         // 40000 is refused, where the cast alone would turn it into -25536.
                         const auto v = static_cast<int16_t>(ParseInteger(Args[0], -32768, 32767, Token));
                         return [v](TToolContext& C) { C.Glarion.Add(v); };
                     }});
    Table.push_back({"subtract", "subtract=V[,reverse]",
                     "subtracts V from every channel (reverse: the channel from V), limited to 0..255",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 2, Token);
                         const auto v = static_cast<int16_t>(ParseInteger(Args[0], -32768, 32767, Token));
                         // "subtract=10" has one argument and gives false without reading Args[1].
                         // "subtract=10,reverse" has its second word checked by ParseChoice, whose
                         // result is dropped in favour of true.
                         const bool reverse = Args.size() == 2 && (ParseChoice(Args[1], {"reverse"}, Token), true);
                         // With V = 50 a channel of 200 becomes 150; reversed, 50 - 200 is
                         // negative and ends at 0.
                         return [v, reverse](TToolContext& C) { C.Glarion.Subtract(v, reverse); };
                     }});
    Table.push_back({"multiply", "multiply=F",
                     "multiplies every channel by F (single precision), rounded halves to even, limited",
                     [](const std::vector<std::string>& Args, const std::string& Token) -> TAction {
                         ExpectArgs(Args, 1, 1, Token);
                         // Halves go to the even neighbour: with F = 0.5, a channel of 5 gives 2.5
                         // and becomes 2, while 7 gives 3.5 and becomes 4.
                         const float f = ParseSingle(Args[0], Token);
                         return [f](TToolContext& C) { C.Glarion.Multiply(f); };
                     }});
    // For a channel of 200 and M = 240, AND gives 192, OR gives 248 and XOR gives 56.
    Table.push_back(Byte("logicaland", "M", "every channel AND the mask M (0..255)", &TGlarion::LogicalAnd));
    Table.push_back(Byte("logicalor", "M", "every channel OR the mask M (0..255)", &TGlarion::LogicalOr));
    Table.push_back(Byte("logicalxor", "M", "every channel XOR the mask M (0..255)", &TGlarion::LogicalXor));
    // Because N is taken mod 32, 33 shifts by one bit and 32 by none.
    Table.push_back(Byte("shiftleft", "N", "shifts every channel left by N (0..255, taken mod 32) bits",
                         &TGlarion::ShiftLeft));
    Table.push_back(Byte("shiftright", "N", "shifts every channel right by N (0..255, taken mod 32) bits",
                         &TGlarion::ShiftRight));
    // Begins at first, so rows that other functions put in the table keep their family.
    for (size_t i = first; i < Table.size(); ++i) Table[i].Family = "Point operations";
}

}  // namespace cli
