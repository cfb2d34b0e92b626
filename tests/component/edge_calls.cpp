/*
 * Builds lists of labelled operations that tests can run on a TGlarion control, one list of
 * ordinary arguments and one of extreme arguments. Building a list runs no operation: every entry
 * stores a closure that gets the control later and makes its call then, so operands and kernels
 * are created at that moment too. For the extreme list, one builder per family appends its entries
 * to a shared vector, taking values from IntegerExtremes, FloatExtremes and the constants below.
 * Text turns the values into labels that tell the entries apart.
 */
#include "edge_calls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include <glarion/operations.h>

#include "fixtures.h"

namespace glarion::test {

namespace {

// Held as int64_t so that IntegerExtremes can clamp the values to any narrower type without
// overflow. For a 32-bit integer, 31 is the largest defined shift count and 32 the first undefined
// one.
constexpr int64_t kInt32Extremes[] = {INT32_MIN, -1, 0, 1, 31, 32, INT32_MAX};

// Formats a value for a label. NaN, the infinities and the two zeros are handled by name before
// the general case, and integers and enums share one cast so that a direction prints as its
// number.
template <class T>
std::string Text(T V) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(V)) return "NaN";
        if (std::isinf(V)) return V > 0 ? "inf" : "-inf";
        // Both zeros compare equal to 0, so only the sign bit can tell them apart; without it two
        // entries would carry the same label.
        if (V == 0) return std::signbit(V) ? "-0" : "0";
        // Six significant digits with sign and exponent, such as -3.40282e+38, take 12 characters,
        // well within the array.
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
    // Fn and v are captured by value because the closure runs long after this loop and its
    // arguments are gone.
    for (T v : Values) Out.push_back({Family, Name + "(" + Text(v) + ")", [Fn, v](TGlarion& G) { Fn(G, v); }});
}

// Integer arguments are drawn from the range of each parameter's own type, so none is narrowed on
// the way in: seven int16_t values for Add and Subtract, five uint8_t values for the logical and
// shift operations.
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

// Passes and orders whose cost grows with the argument: INT32_MAX passes
// are left out (2^31 passes over any picture would take hours, and a count
// that large shows nothing 32 passes do not), and the largest values run on
// small pictures only.
const std::vector<int32_t> kPasses = {INT32_MIN, -1, 0, 1, 31, 32};
// Passed as the fourth member of an entry to keep a costly call on small pictures; INT64_MAX in
// that place sets no practical limit.
constexpr int64_t kSmall = 17;

// The last entry is a raw 8 cast to the enum instead of a named direction. Like kPasses, this
// vector is filled during program start, so ExtremeCalls must not be called from a static
// initialiser in another source file, which might run first and find it empty.
const std::vector<TDirection> kDirections = {dirTop,         dirBottom,     dirRight,   dirLeft,
                                             dirTopRight,    dirBottomRight, dirBottomLeft, dirTopLeft,
                                             TDirection(8)};

// A picture of the control's size (or Width x Height when given) for the
// second operand of AlphaBlend.
std::unique_ptr<TBitmap> Operand(const TGlarion& G, int32_t ExtraWidth = 0) {
    // The size is read when the call runs, so it fits whatever picture the control holds by then.
    // An empty control has width and height 0; raising them to 1 still gives a real 1 x 1 operand,
    // or 2 x 1 with an extra width of 1.
    return RandomBitmap(std::max(G.Bitmap()->Width(), 1) + ExtraWidth, std::max(G.Bitmap()->Height(), 1), 99);
}

// Each pair of operator and premultiplied flag gets 22 entries: ten extreme values for each of the
// two alphas, one operand of the wrong width and one empty operand.
void CompositingCalls(std::vector<TCall>& Out) {
    const auto floats = FloatExtremes();
    // The loop runs one step beyond aoPlus, so a number that follows the named operators is tried
    // as well.
    for (int op = 0; op <= aoPlus + 1; ++op) {
        for (bool pre : {false, true}) {
            // The bracket opened here is closed by the suffix that each entry adds.
            const std::string name = "AlphaBlend(op " + std::to_string(op) + (pre ? ", premultiplied" : "");
            const auto o = TAlphaBlendOp(op);
            for (float a : floats) {
                // One alpha takes the extreme while the other stays at 0.5, so a failure points to
                // a single argument.
                Out.push_back({"compositing", name + ", alpha " + Text(a) + ", 0.5)", [=](TGlarion& G) {
                                   // The temporary picture lives until the end of the full
                                   // expression, so the raw pointer is valid throughout AlphaBlend
                                   // but must not be kept after it.
                                   G.AlphaBlend(Operand(G).get(), o, a, 0.5f, pre);
                               }});
                Out.push_back({"compositing", name + ", 0.5, bitmap alpha " + Text(a) + ")", [=](TGlarion& G) {
                                   G.AlphaBlend(Operand(G).get(), o, 0.5f, a, pre);
                               }});
            }
            Out.push_back({"compositing", name + ", a wider bitmap)", [=](TGlarion& G) {
                               G.AlphaBlend(Operand(G, 1).get(), o, 0.5f, 0.5f, pre);
                           }});
            Out.push_back({"compositing", name + ", an empty bitmap)", [=](TGlarion& G) {
                               TBitmap empty;
                               G.AlphaBlend(&empty, o, 0.5f, 0.5f, pre);
                           }});
        }
    }
}

// Combines 9 shapes, 2 anchors, 3 fills and 6 scales into 324 entries.
void KernelCalls(std::vector<TCall>& Out) {
    struct TShape {
        int32_t W, H;
    };
    // Kernels smaller and larger than the pictures, and sizes it refuses.
    const TShape shapes[] = {{1, 1}, {3, 3}, {1, 17}, {17, 1}, {5, 4}, {300, 1}, {0, 3}, {3, 0}, {-1, -1}};
    struct TScale {
        int32_t Multiplier, Divisor, Bias;
    };
    // The scales include a divisor of 0, INT32_MIN with a divisor of -1, whose quotient does not
    // fit in 32 bits, and biases at both ends of the range.
    const TScale scales[] = {{1, 1, 0},         {INT32_MAX, 1, INT32_MAX}, {INT32_MIN, -1, INT32_MIN},
                             {1, 0, 1},         {INT32_MAX, INT32_MIN, 0}, {-1, INT32_MAX, 32}};
    const int32_t fills[] = {INT32_MAX, INT32_MIN, -1};
    for (const TShape k : shapes)
        for (int corner = 0; corner < 2; ++corner)
            for (const int32_t fill : fills)
                for (const TScale sc : scales) {
                    // Every loop variable goes into the label. For the 1 x 1 shape both anchors
                    // are the same point, and only the label separates those entries.
                    const std::string label = "ApplyKernel(" + std::to_string(k.W) + " x " + std::to_string(k.H) +
                                              (corner ? ", anchor top right" : ", anchor 0,0") + ", weights " +
                                              Text(fill) + ", scale " + Text(sc.Multiplier) + "/" + Text(sc.Divisor) +
                                              ", bias " + Text(sc.Bias) + ")";
                    Out.push_back({"kernel", label, [=](TGlarion& G) {
                                       // With a width or height of 0 or less the loops add
                                       // nothing, so MakeKernel gets an empty list along with the
                                       // size to be refused. As this happens inside the closure,
                                       // an exception from it surfaces when the entry runs, not
                                       // while the list is being built.
                                       std::vector<int32_t> weights;
                                       for (int32_t r = 0; r < k.H; ++r)
                                           for (int32_t c = 0; c < k.W; ++c)
                                               weights.push_back((r + c) % 2 ? fill : -fill - 1);
                                       // The second anchor is the far corner: for the 5 x 4 shape
                                       // it is 4, 3.
                                       const auto kernel =
                                           MakeKernel(weights, k.W, k.H, corner ? k.W - 1 : 0, corner ? k.H - 1 : 0,
                                                      sc.Multiplier, sc.Divisor, sc.Bias);
                                       G.ApplyKernel(kernel.get());
                                   }});
                }
}

// Boolean filters get both values, Compass and Emboss all nine directions, and MotionBlur every
// direction with every pass count, 9 * 6 = 54 entries.
void FilterCalls(std::vector<TCall>& Out) {
    Out.push_back({"filters", "Blur()", [](TGlarion& G) { G.Blur(); }});
    for (bool v : {false, true}) {
        const std::string arg = v ? "(true)" : "(false)";
        Out.push_back({"filters", "Smooth" + arg, [v](TGlarion& G) { G.Smooth(v); }});
        Out.push_back({"filters", "Sobel" + arg, [v](TGlarion& G) { G.Sobel(v); }});
        Out.push_back({"filters", "Isotropic" + arg, [v](TGlarion& G) { G.Isotropic(v); }});
    }
    ForValues(Out, "filters", "Compass", kDirections, [](TGlarion& G, TDirection d) { G.Compass(d); });
    ForValues(Out, "filters", "Emboss", kDirections, [](TGlarion& G, TDirection d) { G.Emboss(d); });
    for (TDirection d : kDirections)
        for (int32_t p : kPasses)
            Out.push_back({"filters", "MotionBlur(" + Text(d) + ", " + Text(p) + ")",
                           [d, p](TGlarion& G) { G.MotionBlur(d, p); }});
}

void GeometryCalls(std::vector<TCall>& Out) {
    // The modes are kept as int so that the list can hold the number after fmBoth; the closure
    // casts it to the enum only for the call.
    ForValues(Out, "geometry", "Flip", std::vector<int>{fmVertical, fmHorizontal, fmBoth, fmBoth + 1},
              [](TGlarion& G, int m) { G.Flip(TFlipMode(m)); });
    for (int32_t order : IntegerExtremes<int32_t>()) {
        // ZoomIn's cost grows with the cube of the order: 31 and 32 only on
        // small pictures; INT32_MAX must be refused by the size guard at once.
        Out.push_back({"geometry", "ZoomIn(" + Text(order) + ")", [order](TGlarion& G) { G.ZoomIn(order); },
                       order == 31 || order == 32 ? kSmall : INT64_MAX});
        // Unlike ZoomIn, this takes all seven orders with no limit on the picture.
        Out.push_back({"geometry", "ZoomOut(" + Text(order) + ")", [order](TGlarion& G) { G.ZoomOut(order); }});
    }
}

// All four operations repeat their work per pass, so they use kPasses, which stops at 32, rather
// than the full set of integer extremes.
void MorphologyCalls(std::vector<TCall>& Out) {
    for (int32_t p : kPasses) {
        Out.push_back({"morphology", "Erode(" + Text(p) + ")", [p](TGlarion& G) { G.Erode(p); }});
        Out.push_back({"morphology", "Dilate(" + Text(p) + ")", [p](TGlarion& G) { G.Dilate(p); }});
        Out.push_back({"morphology", "Opening(" + Text(p) + ")", [p](TGlarion& G) { G.Opening(p); }});
        Out.push_back({"morphology", "Closing(" + Text(p) + ")", [p](TGlarion& G) { G.Closing(p); }});
    }
}

void MedianCalls(std::vector<TCall>& Out) {
    Out.push_back({"median", "Median()", [](TGlarion& G) { G.Median(); }});
    // The size argument runs through the full int32_t set, INT32_MAX included.
    ForValues(Out, "median", "Mosaic", IntegerExtremes<int32_t>(), [](TGlarion& G, int32_t s) { G.Mosaic(s); });
}

}  // namespace

// Fits the shared extremes to T and returns them sorted and without repeats. For uint8_t,
// INT32_MIN, -1 and 0 all become 0 and INT32_MAX becomes 255, which leaves 0, 1, 31, 32, 255;
// int16_t and int32_t keep seven values.
template <class T>
std::vector<T> IntegerExtremes() {
    std::set<T> values;
    for (int64_t v : kInt32Extremes)
        values.insert(static_cast<T>(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
    return {values.begin(), values.end()};
}
// The template body is in this source file, so other files can link only against the types
// instantiated here. A new type needs its own line.
template std::vector<uint8_t> IntegerExtremes<uint8_t>();
template std::vector<int16_t> IntegerExtremes<int16_t>();
template std::vector<int32_t> IntegerExtremes<int32_t>();

// Listed by hand in place of a std::set, which would merge the two zeros and whose ordering NaN
// breaks. The list also holds the smallest denormal and the largest finite values of both signs.
std::vector<float> FloatExtremes() {
    using L = std::numeric_limits<float>;
    return {L::quiet_NaN(), -L::infinity(), -L::max(), -1.0f, -0.0f, 0.0f, L::denorm_min(), 1.0f, L::max(), L::infinity()};
}

// Ordinary arguments for every family. The labels are written by hand, so a changed argument needs
// its label changed with it.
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
        {"compositing", "AlphaBlend(over, 0.5, 1)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoOver, 0.5f, 1, false); }},
        {"compositing", "AlphaBlend(in, 0.5, 0.5)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoIn, 0.5f, 0.5f, false); }},
        {"compositing", "AlphaBlend(out, 0.5, 0.5)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoOut, 0.5f, 0.5f, true); }},
        {"compositing", "AlphaBlend(atop, 0.5, 0.5)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoAtop, 0.5f, 0.5f, false); }},
        {"compositing", "AlphaBlend(xor, 0.5, 0.5)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoXor, 0.5f, 0.5f, true); }},
        {"compositing", "AlphaBlend(plus, 0.5, 0.5)", [](TGlarion& G) { G.AlphaBlend(Operand(G).get(), aoPlus, 0.5f, 0.5f, false); }},
        {"kernel", "ApplyKernel(3 x 3 ones / 9)", [](TGlarion& G) {
             // Nine weights of 1 with multiplier 1 and divisor 9 give the mean of the 3 x 3
             // neighbourhood around the centre anchor 1, 1: a flat area of 90 sums to 810 and
             // stays 90.
             const std::vector<int32_t> ones(9, 1);
             G.ApplyKernel(MakeKernel(ones, 3, 3, 1, 1, 1, 9).get());
         }},
        {"filters", "Blur()", [](TGlarion& G) { G.Blur(); }},
        {"filters", "Smooth(true)", [](TGlarion& G) { G.Smooth(true); }},
        {"filters", "Sobel(false)", [](TGlarion& G) { G.Sobel(false); }},
        {"filters", "Isotropic(true)", [](TGlarion& G) { G.Isotropic(true); }},
        {"filters", "Compass(dirTop)", [](TGlarion& G) { G.Compass(dirTop); }},
        {"filters", "Emboss(dirLeft)", [](TGlarion& G) { G.Emboss(dirLeft); }},
        {"filters", "MotionBlur(dirRight, 3)", [](TGlarion& G) { G.MotionBlur(dirRight, 3); }},
        {"geometry", "Flip(fmVertical)", [](TGlarion& G) { G.Flip(fmVertical); }},
        {"geometry", "Flip(fmBoth)", [](TGlarion& G) { G.Flip(fmBoth); }},
        {"geometry", "ZoomIn(2)", [](TGlarion& G) { G.ZoomIn(2); }},
        {"geometry", "ZoomIn(3)", [](TGlarion& G) { G.ZoomIn(3); }},
        // ZoomOut and Mosaic replace the bitmap as a whole; without a
        // picture they leave the control empty and raise nothing.
        {"geometry", "ZoomOut(2)", [](TGlarion& G) { G.ZoomOut(2); }, INT64_MAX, false},
        {"morphology", "Erode(2)", [](TGlarion& G) { G.Erode(2); }},
        {"morphology", "Dilate(1)", [](TGlarion& G) { G.Dilate(1); }},
        {"morphology", "Opening(1)", [](TGlarion& G) { G.Opening(1); }},
        {"morphology", "Closing(2)", [](TGlarion& G) { G.Closing(2); }},
        {"median", "Median()", [](TGlarion& G) { G.Median(); }},
        {"median", "Mosaic(1)", [](TGlarion& G) { G.Mosaic(1); }, INT64_MAX, false},
    };
}

// The builders only append, so the entries of a family stay together, in the order of the calls
// below.
std::vector<TCall> ExtremeCalls() {
    std::vector<TCall> out;
    PointCalls(out);
    CompositingCalls(out);
    KernelCalls(out);
    FilterCalls(out);
    GeometryCalls(out);
    MorphologyCalls(out);
    MedianCalls(out);
    return out;
}

}  // namespace glarion::test
