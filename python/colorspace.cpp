// The colour-space routines as functions of single colours (r, g, b) and of
// arrays whose last axis holds the channels, one call of the same routine
// per pixel, so the two forms agree to the bit.
#include <pybind11/numpy.h>

#include <string>
#include <type_traits>
#include <vector>

#include "bindings.h"

namespace pyglarion {

namespace {

// Takes 64-bit integers so that a value outside a byte still reaches the check: narrowed first,
// 256 would turn into 0 and -1 into 255.
glarion::TRGBPixel RGBArg(int64_t R, int64_t G, int64_t B) {
    if (R < 0 || R > 255 || G < 0 || G > 255 || B < 0 || B > 255)
        throw glarion::EColorSpaceConvert("RGB values out of range.");
    return glarion::RGBPixel(static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B));
}

// The scalar functions' counterpart of Store: the same channel order, as Python integers.
py::tuple RGBTuple(glarion::TRGBPixel P) { return py::make_tuple(P.Red, P.Green, P.Blue); }

// Array's elements in C order, checked: dtype In (for double, any real
// dtype, converted exactly as the scalar functions take it) and a last axis
// of Channels.
template <class In>
py::array_t<In, py::array::c_style | py::array::forcecast> Colours(const py::array& Array, py::ssize_t Channels,
                                                                   const char* Kind) {
    // The numpy kind letter: f, i and u stand for floats, signed and unsigned integers. Booleans
    // (b) and complex numbers (c) are refused even where In is double.
    const char kind = Array.dtype().kind();
    // False whenever In is uint8_t, so those callers need exactly uint8: an int64 array is refused
    // instead of being wrapped into bytes.
    const bool real = std::is_floating_point_v<In> && (kind == 'f' || kind == 'i' || kind == 'u');
    if (!real && !Array.dtype().is(py::dtype::of<In>()))
        throw py::type_error(std::string("expected a ") + Kind + " array, got dtype " +
                             std::string(py::str(Array.dtype())));
    // The ndim test comes first because a zero-dimensional array has no last axis to ask for.
    if (Array.ndim() < 1 || Array.shape(Array.ndim() - 1) != Channels)
        throw py::value_error("expected an array whose last axis has " + std::to_string(Channels) +
                              " channels, got shape " + std::string(py::str(Array.attr("shape"))));
    // The result is contiguous and in C order, which is what lets MapColours walk it with a plain
    // pointer: a sliced or float32 array is copied into packed elements of In.
    return py::array_t<In, py::array::c_style | py::array::forcecast>::ensure(Array);
}

// Fn(in, out) for every colour of Array, without the GIL; the result has
// Array's shape with OutChannels on the last axis.
template <class In, class Out, class F>
py::array_t<Out> MapColours(const py::array& Array, py::ssize_t InChannels, py::ssize_t OutChannels, const char* Kind,
                            F Fn) {
    const auto in = Colours<In>(Array, InChannels, Kind);
    // Only the last axis changes: RGB of shape (2, 5, 3) going to CMYK gives (2, 5, 4), with count
    // = 30 / 3 = 10 calls of Fn. Shape (0, 3) gives count 0 and an empty result.
    std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
    shape.back() = OutChannels;
    py::array_t<Out> out(shape);
    const py::ssize_t count = in.size() / InChannels;
    const In* src = in.data();
    Out* dst = out.mutable_data();
    // The pointers are taken before the GIL goes, as the loop must not touch a Python object.
    // Declared after in and out, unlocked is destroyed before them, so the GIL is back when in
    // drops its reference, also when Fn throws.
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < count; ++i, src += InChannels, dst += OutChannels) Fn(src, dst);
    return out;
}

glarion::TRGBPixel Pixel(const uint8_t* P) { return glarion::RGBPixel(P[0], P[1], P[2]); }

void Store(glarion::TRGBPixel P, uint8_t* Out) {
    Out[0] = P.Red;
    Out[1] = P.Green;
    Out[2] = P.Blue;
}

// The four functions of a space of three doubles (HSV, HSL): rgb_to_<space>
// and <space>_to_rgb, each on one colour and on arrays. Letters names the
// three components ("hsv"); T's fields are read in that order through
// Fields.
template <class T>
void BindThreeComponents(py::module_& M, const std::string& Space, T (*ToSpace)(glarion::TRGBPixel),
                         glarion::TRGBPixel (*FromSpace)(T), double T::*const (&Fields)[3]) {
    // Decays to a pointer to the caller's array, which must therefore have static storage. Being
    // static, it needs no capture in the lambdas. Each T has its own, but a second call with the
    // same T would keep the first call's Fields.
    static const auto fields = Fields;
    const std::string to = "rgb_to_" + Space, from = Space + "_to_rgb";
    // For "hsv" this gives "(h, s, v)". The braces make a one-letter string, so that each + joins
    // strings.
    const std::string tuple = "(" + std::string{Space[0]} + ", " + Space[1] + ", " + Space[2] + ")";
    const std::string last = std::string{Space[1]} + " and " + Space[2];
    M.def(
        to.c_str(),
        [ToSpace](int64_t R, int64_t G, int64_t B) {
            const T v = ToSpace(RGBArg(R, G, B));
            return py::make_tuple(v.*fields[0], v.*fields[1], v.*fields[2]);
        },
        py::arg("r"), py::arg("g"), py::arg("b"),
        (tuple + " of a colour: " + Space[0] + " in degrees, " + last + " 0..1.").c_str());
    // An overload under the same name: a call with three arguments fits the one above, a call with
    // one argument fits this one.
    M.def(
        to.c_str(),
        [ToSpace](const py::array& A) {
            return MapColours<uint8_t, double>(A, 3, 3, "uint8", [ToSpace](const uint8_t* In, double* Out) {
                const T v = ToSpace(Pixel(In));
                for (int i = 0; i < 3; ++i) Out[i] = v.*fields[i];
            });
        },
        py::arg("rgb"), ("The same for a uint8 array of colours (..., 3): float64 (..., 3) of " + tuple + ".").c_str());
    M.def(
        from.c_str(),
        [FromSpace](double X, double Y, double Z) {
            // No range test is made here: the three values go to FromSpace as given.
            T v{};
            v.*fields[0] = X, v.*fields[1] = Y, v.*fields[2] = Z;
            return RGBTuple(FromSpace(v));
        },
        py::arg(std::string{Space[0]}.c_str()), py::arg(std::string{Space[1]}.c_str()),
        py::arg(std::string{Space[2]}.c_str()),
        ("(r, g, b) of " + std::string{Space[0]} + " (0..360), " + Space[1] + ", " + Space[2] +
         " (0..1); ColorRangeError outside.")
            .c_str());
    M.def(
        from.c_str(),
        [FromSpace](const py::array& A) {
            // Components arrive as doubles whatever real dtype was passed. If FromSpace throws for
            // one pixel, the whole call fails and the partly filled result is dropped.
            return MapColours<double, uint8_t>(A, 3, 3, "real", [FromSpace](const double* In, uint8_t* Out) {
                T v{};
                for (int i = 0; i < 3; ++i) v.*fields[i] = In[i];
                Store(FromSpace(v), Out);
            });
        },
        py::arg(Space.c_str()),
        ("The same for an array (..., 3) of " + tuple + " (any real dtype): uint8 (..., 3).").c_str());
}

// The order of the pointers is the order of the tuples and of the channels on the last axis. At
// namespace scope the tables outlive the bound functions, which read through them on each call.
constexpr double glarion::THSV::*kHSV[3] = {&glarion::THSV::H, &glarion::THSV::S, &glarion::THSV::V};
constexpr double glarion::THSL::*kHSL[3] = {&glarion::THSL::H, &glarion::THSL::S, &glarion::THSL::L};

// CMYK has four byte components instead of three doubles, so it can't go through
// BindThreeComponents; an array's last axis goes from 3 to 4 and back.
void BindCMYK(py::module_& M) {
    M.def(
        "rgb_to_cmyk",
        [](int64_t R, int64_t G, int64_t B) {
            const glarion::TCMYK v = glarion::RGBToCMYK(RGBArg(R, G, B));
            return py::make_tuple(v.C, v.M, v.Y, v.K);
        },
        py::arg("r"), py::arg("g"), py::arg("b"), "(c, m, y, k) ink amounts 0..255 of a colour.");
    M.def(
        "rgb_to_cmyk",
        [](const py::array& A) {
            return MapColours<uint8_t, uint8_t>(A, 3, 4, "uint8", [](const uint8_t* In, uint8_t* Out) {
                const glarion::TCMYK v = glarion::RGBToCMYK(Pixel(In));
                Out[0] = v.C, Out[1] = v.M, Out[2] = v.Y, Out[3] = v.K;
            });
        },
        py::arg("rgb"), "The same for a uint8 array of colours (..., 3): uint8 (..., 4) of c, m, y, k.");
    M.def(
        "cmyk_to_rgb",
        [](int64_t C, int64_t Mg, int64_t Y, int64_t K) {
            // Tested before the casts below for the same reason as in RGBArg. The array form needs
            // no such test, since its elements are already bytes.
            if (C < 0 || C > 255 || Mg < 0 || Mg > 255 || Y < 0 || Y > 255 || K < 0 || K > 255)
                throw glarion::EColorSpaceConvert("CMYK values out of range.");
            return RGBTuple(glarion::CMYKToRGB(
                {static_cast<uint8_t>(C), static_cast<uint8_t>(Mg), static_cast<uint8_t>(Y), static_cast<uint8_t>(K)}));
        },
        py::arg("c"), py::arg("m"), py::arg("y"), py::arg("k"), "(r, g, b) of ink amounts 0..255.");
    M.def(
        "cmyk_to_rgb",
        [](const py::array& A) {
            return MapColours<uint8_t, uint8_t>(A, 4, 3, "uint8", [](const uint8_t* In, uint8_t* Out) {
                Store(glarion::CMYKToRGB({In[0], In[1], In[2], In[3]}), Out);
            });
        },
        py::arg("cmyk"), "The same for a uint8 array (..., 4) of c, m, y, k: uint8 (..., 3).");
}

}  // namespace

void BindColourSpaces(py::module_& M) {
    BindThreeComponents<glarion::THSV>(M, "hsv", glarion::RGBToHSV, glarion::HSVToRGB, kHSV);
    BindThreeComponents<glarion::THSL>(M, "hsl", glarion::RGBToHSL, glarion::HSLToRGB, kHSL);
    BindCMYK(M);
}

}  // namespace pyglarion
