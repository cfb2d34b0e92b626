/*
 * Registers timings of single arithmetic and bitwise operations, each with fixed arguments, at
 * every size that RegisterOnSizes covers. One control serves all iterations of a run and is never
 * reloaded, so an operation is timed on what its earlier passes left, not on the random picture
 * each time.
 */
#include "pictures.h"

using glarion::TGlarion;

void RegisterPointBenchmarks() {
    bench::RegisterOnSizes("Add(5)", [](TGlarion& g) { g.Add(5); });
    bench::RegisterOnSizes("Subtract(5,false)", [](TGlarion& g) { g.Subtract(5, false); });
    bench::RegisterOnSizes("Multiply(0.5)", [](TGlarion& g) { g.Multiply(0.5f); });
    bench::RegisterOnSizes("Multiply(0.9)", [](TGlarion& g) { g.Multiply(0.9f); });
    bench::RegisterOnSizes("Square", [](TGlarion& g) { g.Square(); });
    bench::RegisterOnSizes("Invert", [](TGlarion& g) { g.Invert(); });
    bench::RegisterOnSizes("LogicalAnd(15)", [](TGlarion& g) { g.LogicalAnd(15); });
    bench::RegisterOnSizes("LogicalOr(15)", [](TGlarion& g) { g.LogicalOr(15); });
    bench::RegisterOnSizes("LogicalXor(15)", [](TGlarion& g) { g.LogicalXor(15); });
    bench::RegisterOnSizes("ShiftLeft(1)", [](TGlarion& g) { g.ShiftLeft(1); });
    bench::RegisterOnSizes("ShiftRight(1)", [](TGlarion& g) { g.ShiftRight(1); });
}
