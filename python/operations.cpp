/*
 * Gives the Python image class one method for each entry of the operation table, and the module an
 * IntEnum for each enumeration. A call enters Invoke, where Bind matches the arguments to the
 * parameters and Convert turns them into the table's values, with the help of KernelFrom for
 * kernels. The runner passed at registration then calls back with the control and the second
 * picture's bitmap. Python arguments are read before that point, because the callback may run
 * without the GIL and works on C++ values only.
 */
#include "operations.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glarion/operations.h>

#include "signature.h"

namespace py = pybind11;

namespace glarion_python {

namespace {

using glarion::TArgKind;

// The tool's rule for integer arguments: the whole range given, nothing else.
int64_t Ranged(const py::handle& Value, int64_t Min, int64_t Max, const std::string& Name) {
    // Anything with __index__ passes: int, bool, numpy integers and IntEnum members. A float is
    // refused even when it is whole, such as 3.0.
    if (!PyIndex_Check(Value.ptr()))
        throw py::type_error(Name + " must be an integer, got " +
                             std::string(py::str(Value.get_type().attr("__name__"))));
    const py::int_ v = py::reinterpret_borrow<py::object>(Value);
    // The bounds are compared as Python integers, so 2**70 gets the range message instead of
    // failing in the cast below, which fits once this test has passed.
    const py::int_ min(Min), max(Max);
    if (v < min || v > max)
        throw py::value_error(Name + " must be in " + std::to_string(Min) + ".." + std::to_string(Max) + ", got " +
                              std::string(py::str(py::handle(v))));
    return v.cast<int64_t>();
}

int32_t Int32(const py::handle& Value, const std::string& Name) {
    return static_cast<int32_t>(Ranged(Value, INT32_MIN, INT32_MAX, Name));
}

// The kernel of a Kernel argument: Weights a 2-D integer array, top row
// first, as the picture is seen; Anchor (column, row) counted the same way.
std::shared_ptr<const glarion::TGlarionKernel> KernelFrom(const py::array& Weights, const py::object& Anchor,
                                                          const py::handle& Multiplier, const py::handle& Divisor,
                                                          const py::handle& Bias) {
    const char kind = Weights.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("weights must be an integer array, got dtype " + std::string(py::str(Weights.dtype())));
    if (Weights.ndim() != 2) throw py::value_error("weights must be a 2-D array");
    const auto h = Weights.shape(0), w = Weights.shape(1);
    // An empty array, 0 x 3 say, raises the component's own kernel error. Both sizes must be at
    // least 1 before w - 1 and h - 1 can serve as the anchor's bounds.
    if (h < 1 || w < 1) throw glarion::EGlarionKernel("Kernel size or anchor out of range.");
    if (h > INT32_MAX || w > INT32_MAX) throw py::value_error("weights: too many rows or columns");
    if (kind == 'u' && Weights.dtype().itemsize() == 8) {
        // uint64 beyond int64 would wrap in the cast below.
        const auto raw = py::array_t<uint64_t, py::array::forcecast>::ensure(Weights).unchecked<2>();
        for (py::ssize_t r = 0; r < h; ++r)
            for (py::ssize_t c = 0; c < w; ++c)
                if (raw(r, c) > uint64_t{INT32_MAX}) throw py::value_error("every weight must fit 32 bits");
    }
    // The default anchor is the middle, or for an even size the cell right of and below it: 4
    // columns give 2. The row still counts from the top here.
    int64_t cx = w / 2, cy = h / 2;
    if (!Anchor.is_none()) {
        const auto pair = Anchor.cast<std::pair<py::object, py::object>>();
        cx = Ranged(pair.first, 0, w - 1, "anchor column");
        cy = Ranged(pair.second, 0, h - 1, "anchor row");
    }
    const auto v = py::array_t<int64_t, py::array::forcecast>::ensure(Weights).unchecked<2>();
    // Storage order: the kernel's row 0 lies over the lowest row of the
    // window, the array's last.
    std::vector<int32_t> weights(static_cast<size_t>(w * h));
    for (py::ssize_t r = 0; r < h; ++r)
        for (py::ssize_t c = 0; c < w; ++c) {
            if (v(r, c) < INT32_MIN || v(r, c) > INT32_MAX)
                throw py::value_error("every weight must be in " + std::to_string(INT32_MIN) + ".." +
                                      std::to_string(INT32_MAX) + ", got " + std::to_string(v(r, c)));
            // With 3 rows of 3, array row 0 goes to indices 6..8 and row 2 to 0..2; the columns
            // keep their order.
            weights[static_cast<size_t>(c + (h - 1 - r) * w)] = static_cast<int32_t>(v(r, c));
        }
    // The anchor row is turned over together with the rows, or it would point at another weight:
    // in 4 rows the default 2 from the top becomes 1.
    return glarion::MakeKernel(weights, static_cast<int32_t>(w), static_cast<int32_t>(h), static_cast<int32_t>(cx),
                               static_cast<int32_t>(h - 1 - cy), Int32(Multiplier, "multiplier"),
                               Int32(Divisor, "divisor"), Int32(Bias, "bias"));
}

// The parameters' values, positional or by keyword, each exactly once;
// a null object where the default applies.
std::vector<py::object> Bind(const std::string& Method, const std::vector<TParameter>& Params, const py::args& Args,
                             const py::kwargs& Kwargs) {
    if (Args.size() > Params.size())
        throw py::type_error(Method + "() takes " + std::to_string(Params.size()) + " argument" +
                             (Params.size() == 1 ? "" : "s") + ", " + std::to_string(Args.size()) + " given");
    std::vector<py::object> values(Params.size());
    for (size_t i = 0; i < Args.size(); ++i) values[i] = Args[i];
    for (const auto& [key, value] : Kwargs) {
        const std::string name = py::str(key);
        size_t i = 0;
        while (i < Params.size() && Params[i].Name != name) ++i;
        if (i == Params.size()) throw py::type_error(Method + "() got an unexpected keyword argument '" + name + "'");
        // A filled slot here means the argument was also given by position. None counts as a given
        // value; it does not select the default.
        if (values[i]) throw py::type_error(Method + "() got multiple values for argument '" + name + "'");
        values[i] = py::reinterpret_borrow<py::object>(value);
    }
    for (size_t i = 0; i < Params.size(); ++i) {
        // An empty Default text marks a required parameter. An omitted optional one stays null,
        // and Convert fills it in.
        if (values[i] || !Params[i].Default.empty()) continue;
        throw py::type_error(Method + "() missing required argument '" + Params[i].Name + "'");
    }
    return values;
}

// The table's value of argument A from the parameter value V (null: its
// default); the kernel's further parameters follow it in Rest.
glarion::TArgValue Convert(const glarion::TArgument& A, const py::object& V, const py::object* Rest) {
    glarion::TArgValue out;
    out.Integer = A.Default;
    // An omitted argument returns the table's default without further checks. A kernel goes on,
    // since its further parameters have defaults of their own, filled in its case below.
    if (!V && A.Kind != TArgKind::Kernel) return out;
    switch (A.Kind) {
        case TArgKind::Integer:
            out.Integer = Ranged(V, A.Min, A.Max, A.Name);
            if (out.Integer % A.Step != 0)
                throw py::value_error(A.Name + " must be a multiple of " + std::to_string(A.Step) + ", got " +
                                      std::to_string(out.Integer));
            break;
        case TArgKind::Extent:
            // Pixels as an integer, or a text as the tool takes it ("50%").
            if (py::isinstance<py::str>(V)) {
                try {
                    out = glarion::ParseExtent(V.cast<std::string>(), A.Max);
                } catch (const glarion::EGlarionArgument& e) {
                    throw py::value_error(A.Name + ": " + e.what());
                }
            } else {
                out.Integer = Ranged(V, 0, A.Max, A.Name);
            }
            break;
        case TArgKind::Real: out.Real = static_cast<float>(V.cast<double>()); break;
        case TArgKind::Choice:
            // The number is an index into Items, so three items allow 0..2. Members of the
            // enumerations made below have just these values and pass as they are.
            out.Integer = Ranged(V, 0, static_cast<int64_t>(A.Choices->Items.size()) - 1, A.Name);
            break;
        case TArgKind::Orientation:
        // The result is 0 or 1 whatever number came in: 5 is stored as 1.
        case TArgKind::Flag: out.Integer = V.cast<bool>(); break;
        case TArgKind::Picture: break;  // the runner hands over its bitmap
        case TArgKind::Kernel: {
            // Rest points just past the weights: 0 is the anchor, 1 the multiplier, 2 the divisor,
            // 3 the bias. Parameters must therefore list these four right after the weights and in
            // this order.
            const auto value = [&](size_t I, int64_t Default) {
                return Rest[I] ? Rest[I] : py::object(py::int_(Default));
            };
            out.Kernel =
                KernelFrom(V, Rest[0] ? Rest[0] : py::object(py::none()), value(1, 1), value(2, 1), value(3, 0));
            break;
        }
    }
    return out;
}

// Runs Op with the call's arguments, every one checked before the picture
// is touched.
py::object Invoke(const glarion::TOperation& Op, const TRunner& Run, const py::object& ImageClass, py::object Self,
                  const py::args& Args, const py::kwargs& Kwargs) {
    const std::vector<TParameter> params = Parameters(Op);
    const std::vector<py::object> values = Bind(glarion::MethodName(Op), params, Args, Kwargs);
    glarion::TArgValues args(Op.Arguments.size());
    py::object other = py::none();
    for (size_t p = 0; p < params.size(); ++p) {
        if (p > 0 && params[p].Argument == params[p - 1].Argument) continue;  // a kernel's further parameters
        const glarion::TArgument& a = Op.Arguments[params[p].Argument];
        if (a.Kind == TArgKind::Picture) {
            if (!py::isinstance(values[p], ImageClass)) throw py::type_error(a.Name + " must be an Image");
            other = values[p];
        }
        try {
            // For the last parameter the pointer is one past the end, which is allowed because
            // Convert reads through it for kernels only.
            args[params[p].Argument] = Convert(a, values[p], values.data() + p + 1);
        } catch (const py::cast_error&) {
            throw py::type_error(a.Name + " must be a " + params[p].Type + ", got " +
                                 std::string(py::str(values[p].get_type().attr("__name__"))));
        }
    }
    Run(Self, other, Op, args, [&](glarion::TGlarion& G, const platform::TBitmap* Other) {
        // The runner was given args as well, so the bitmap, known only inside this call, is put
        // into a copy.
        glarion::TArgValues bound = args;
        for (size_t i = 0; i < bound.size(); ++i)
            if (Op.Arguments[i].Kind == TArgKind::Picture) bound[i].Picture = Other;
        Op.Call(G, bound);
    });
    return Self;
}

void AddEnumerations(py::module_& Module) {
    const py::object intEnum = py::module_::import("enum").attr("IntEnum");
    for (const glarion::TEnumeration* e : glarion::Enumerations()) {
        py::list members;
        // A member's value is its position in Items, so reordering them changes the numbers that
        // Python code may have stored.
        for (size_t i = 0; i < e->Items.size(); ++i) members.append(py::make_tuple(MemberName(e->Items[i]), i));
        py::object cls = intEnum(e->Name, members, py::arg("module") = "glarion");
        cls.attr("__doc__") = e->Doc;
        Module.attr(e->Name.c_str()) = cls;
    }
}

}  // namespace

void RegisterOperations(py::module_& Module, py::object ImageClass, TRunner Run) {
    AddEnumerations(Module);
    py::options options;
    // pybind11 would otherwise put a bare (*args, **kwargs) signature above each docstring. The
    // setting ends with this scope.
    options.disable_function_signatures();
    for (const glarion::TOperation& op : glarion::Operations()) {
        const std::string name = glarion::MethodName(op);
        const std::string doc = Signature(op) + "\n\n" + Docstring(op);
        // The lambda keeps a reference to op, so the table has to outlive the class. pybind11 lets
        // whatever arguments come through, and Bind does the checking. The name and doc strings
        // may be locals, since pybind11 copies both.
        py::cpp_function method(
            [&op, Run, ImageClass](py::object Self, py::args Args, py::kwargs Kwargs) {
                return Invoke(op, Run, ImageClass, std::move(Self), Args, Kwargs);
            },
            py::name(name.c_str()), py::is_method(ImageClass),
            py::sibling(py::getattr(ImageClass, name.c_str(), py::none())), py::doc(doc.c_str()));
        ImageClass.attr(name.c_str()) = method;
    }
}

}  // namespace glarion_python
