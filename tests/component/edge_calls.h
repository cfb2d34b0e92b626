// Every operation of TGlarion with its arguments at their extremes, as a C++
// caller can pass them: integers from {INT32_MIN, -1, 0, 1, 31, 32,
// INT32_MAX} clipped to the parameter's type, floats NaN, +-inf, +-0 and the
// largest and smallest finite values, every enumeration value and one past
// the end. Shared by the edge matrix and the failure-path tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glarion/glarion.h>

namespace glarion::test {

struct TCall {
    std::string Family;  // the operation family, e.g. "point"
    std::string Label;   // the call as written, e.g. "Add(-32768)"
    std::function<void(TGlarion&)> Run;
    // The call runs only on pictures of at most this many pixels: its cost
    // grows with an argument (passes, zoom order) far beyond what the other
    // calls cost.
    int64_t MaxPixels = INT64_MAX;
    // On a control without a picture the call raises EGlarionNoBitmap; when
    // false it does nothing and the control stays empty.
    bool RaisesWithoutPicture = true;
};

// The integer extremes clipped to T, without repeats, in ascending order.
template <class T>
std::vector<T> IntegerExtremes();

// The float extremes (NaN, -inf, -FLT_MAX, -1, -0, +0, denorm_min, 1,
// FLT_MAX, +inf).
std::vector<float> FloatExtremes();

// One typical call of each operation (the first table of the demonstration's
// kind of arguments), for the tests that need every operation once.
std::vector<TCall> TypicalCalls();

// Every operation with every extreme argument.
std::vector<TCall> ExtremeCalls();

}  // namespace glarion::test
