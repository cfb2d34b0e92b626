/*
 * Builds lists of labelled operations to be run one at a time on a TGlarion. TypicalCalls gives
 * each operation one ordinary argument, while ExtremeCalls goes through the limits that
 * IntegerExtremes and FloatExtremes supply, with ForValues turning each value into an entry. An
 * entry holds a family, a label and a function that takes the control, so building a list runs
 * nothing.
 */
#include "operations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace glarion::test {

namespace {

// IntegerExtremes clamps these to each type; 31 and 32 lie on either side of the largest valid
// shift of a 32-bit value.
constexpr int64_t kInt32Extremes[] = {INT32_MIN, -1, 0, 1, 31, 32, INT32_MAX};

template <class T>
std::string Text(T V) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(V)) return "NaN";
        if (std::isinf(V)) return V > 0 ? "inf" : "-inf";
        // Zero compares equal to minus zero, so only the sign bit keeps their two labels apart.
        if (V == 0) return std::signbit(V) ? "-0" : "0";
        char s[32];
        std::snprintf(s, sizeof s, "%g", static_cast<double>(V));
        return s;
    } else {
        return std::to_string(static_cast<int64_t>(V));
    }
}

// Calls Op(g, v) for every value v, labelled Name(v).
template <class T, class Op>
void ForValues(std::vector<TCall>& Out, const std::string& Family, const std::string& Name,
               const std::vector<T>& Values, Op Fn) {
    // Fn and v are copied into the entry, because it outlives this loop.
    for (T v : Values) Out.push_back({Family, Name + "(" + Text(v) + ")", [Fn, v](TGlarion& G) { Fn(G, v); }});
}

void PointCalls(std::vector<TCall>& Out) {
    const auto int16s = IntegerExtremes<int16_t>();
    const auto bytes = IntegerExtremes<uint8_t>();
    ForValues(Out, "point", "Add", int16s, [](TGlarion& G, int16_t v) { G.Add(v); });
    for (bool reverse : {false, true})
        ForValues(Out, "point", reverse ? "Subtract[reverse]" : "Subtract", int16s,
                  [reverse](TGlarion& G, int16_t v) { G.Subtract(v, reverse); });
    ForValues(Out, "point", "Multiply", FloatExtremes(), [](TGlarion& G, float f) { G.Multiply(f); });
    Out.push_back({"point", "Square()", [](TGlarion& G) { G.Square(); }});
    Out.push_back({"point", "Invert()", [](TGlarion& G) { G.Invert(); }});
    ForValues(Out, "point", "LogicalAnd", bytes, [](TGlarion& G, uint8_t v) { G.LogicalAnd(v); });
    ForValues(Out, "point", "LogicalOr", bytes, [](TGlarion& G, uint8_t v) { G.LogicalOr(v); });
    ForValues(Out, "point", "LogicalXor", bytes, [](TGlarion& G, uint8_t v) { G.LogicalXor(v); });
    ForValues(Out, "point", "ShiftLeft", bytes, [](TGlarion& G, uint8_t v) { G.ShiftLeft(v); });
    ForValues(Out, "point", "ShiftRight", bytes, [](TGlarion& G, uint8_t v) { G.ShiftRight(v); });
}

}  // namespace

// The clamp works in 64 bits before the cast, so out-of-range values stick at the limit instead of
// wrapping. The set then drops duplicates and sorts: for uint8_t, INT32_MIN, -1 and 0 all become 0
// and INT32_MAX becomes 255, which leaves 0, 1, 31, 32 and 255.
template <class T>
std::vector<T> IntegerExtremes() {
    std::set<T> values;
    for (int64_t v : kInt32Extremes)
        values.insert(static_cast<T>(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
    return {values.begin(), values.end()};
}
// The template's body is in a .cpp file, so other files can link only against the types
// instantiated here.
template std::vector<uint8_t> IntegerExtremes<uint8_t>();
template std::vector<int16_t> IntegerExtremes<int16_t>();
template std::vector<int32_t> IntegerExtremes<int32_t>();

std::vector<float> FloatExtremes() {
    using L = std::numeric_limits<float>;
    return {L::quiet_NaN(), -L::infinity(), -L::max(), -1.0f, -0.0f, 0.0f, L::denorm_min(), 1.0f, L::max(), L::infinity()};
}

std::vector<TCall> TypicalCalls() {
    return {
        {"point", "Add(5)", [](TGlarion& G) { G.Add(5); }},
        {"point", "Subtract(5, true)", [](TGlarion& G) { G.Subtract(5, true); }},
        {"point", "Multiply(1.5)", [](TGlarion& G) { G.Multiply(1.5f); }},
        {"point", "Square()", [](TGlarion& G) { G.Square(); }},
        {"point", "Invert()", [](TGlarion& G) { G.Invert(); }},
        {"point", "LogicalAnd(240)", [](TGlarion& G) { G.LogicalAnd(240); }},
        {"point", "LogicalOr(15)", [](TGlarion& G) { G.LogicalOr(15); }},
        {"point", "LogicalXor(85)", [](TGlarion& G) { G.LogicalXor(85); }},
        {"point", "ShiftLeft(1)", [](TGlarion& G) { G.ShiftLeft(1); }},
        {"point", "ShiftRight(1)", [](TGlarion& G) { G.ShiftRight(1); }},
    };
}

// Seven values for Add, fourteen for the two Subtract directions, ten floats, two calls without
// arguments and five byte operations of five values each make 58 entries.
std::vector<TCall> ExtremeCalls() {
    std::vector<TCall> out;
    PointCalls(out);
    return out;
}

}  // namespace glarion::test
