// The Python module's native half, glarion._glarion: an Image class over a
// TGlarion and its bitmap, the colour-space functions and the thread count.
// Pictures cross the boundary as numpy arrays in numpy's own convention
// (H x W x 3, uint8, R, G, B, first row at the top); the component's B, G, R
// bottom-up buffer is converted here and nowhere else.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <glarion/glarion.h>
#include <glarion/qt/imagefile.h>
#include <glarion/version.h>

#include "bindings.h"

namespace py = pybind11;

namespace {

using glarion::TGlarion;
using pyglarion::TAlphaEffect;
using pyglarion::TImage;

// --- arguments -------------------------------------------------------------------

// The tool's rule for integer arguments: the whole range given, nothing else.
int64_t Ranged(int64_t Value, int64_t Min, int64_t Max, const char* Name) {
    if (Value < Min || Value > Max)
        throw py::value_error(std::string(Name) + " must be in " + std::to_string(Min) + ".." + std::to_string(Max) +
                              ", got " + std::to_string(Value));
    return Value;
}

int32_t Int32(int64_t Value, const char* Name) {
    return static_cast<int32_t>(Ranged(Value, INT32_MIN, INT32_MAX, Name));
}

uint8_t Byte(int64_t Value, const char* Name) { return static_cast<uint8_t>(Ranged(Value, 0, 255, Name)); }

template <class E>
E Choice(int64_t Value, int64_t Count, const char* Name) {
    return static_cast<E>(Ranged(Value, 0, Count - 1, Name));
}

// The kernel of apply_kernel: Weights a 2-D integer array, top row first, as
// the picture is seen; Anchor (column, row) counted the same way.
std::unique_ptr<glarion::TGlarionKernel> KernelFrom(const py::array& Weights, py::object Anchor, int64_t Multiplier,
                                                    int64_t Divisor, int64_t Bias) {
    const char kind = Weights.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("weights must be an integer array, got dtype " + std::string(py::str(Weights.dtype())));
    if (Weights.ndim() != 2) throw py::value_error("weights must be a 2-D array");
    const auto h = Weights.shape(0), w = Weights.shape(1);
    if (h < 1 || w < 1) throw glarion::EGlarionKernel("Kernel size or anchor out of range.");
    if (h > INT32_MAX || w > INT32_MAX) throw py::value_error("weights: too many rows or columns");
    const auto values = py::array_t<int64_t, py::array::forcecast>::ensure(Weights);
    if (kind == 'u' && Weights.dtype().itemsize() == 8) {
        // uint64 beyond int64 would wrap in the cast above.
        const auto raw = py::array_t<uint64_t, py::array::forcecast>::ensure(Weights).unchecked<2>();
        for (py::ssize_t r = 0; r < h; ++r)
            for (py::ssize_t c = 0; c < w; ++c)
                if (raw(r, c) > uint64_t{INT32_MAX}) throw py::value_error("every weight must fit 32 bits");
    }
    int64_t cx = w / 2, cy = h / 2;
    if (!Anchor.is_none()) {
        const auto pair = Anchor.cast<std::pair<int64_t, int64_t>>();
        cx = Ranged(pair.first, 0, w - 1, "anchor column");
        cy = Ranged(pair.second, 0, h - 1, "anchor row");
    }
    auto kernel = std::make_unique<glarion::TGlarionKernel>(nullptr);
    kernel->SetWidth(static_cast<int32_t>(w));
    kernel->SetHeight(static_cast<int32_t>(h));
    const auto v = values.unchecked<2>();
    // The kernel's row 0 lies over the lowest row of the window: the array's last.
    for (py::ssize_t r = 0; r < h; ++r)
        for (py::ssize_t c = 0; c < w; ++c)
            kernel->SetValues(static_cast<int32_t>(c), static_cast<int32_t>(h - 1 - r), Int32(v(r, c), "every weight"));
    kernel->SetCenterX(static_cast<int32_t>(cx));
    kernel->SetCenterY(static_cast<int32_t>(h - 1 - cy));
    kernel->SetMultiplier(Int32(Multiplier, "multiplier"));
    kernel->SetDivisor(Int32(Divisor, "divisor"));
    kernel->SetBias(Int32(Bias, "bias"));
    return kernel;
}

// Binds a method without arguments that runs Op and returns the image.
template <class Class>
void Plain(Class& C, const char* Name, void (TGlarion::*Op)(), const char* Doc) {
    C.def(
        Name,
        [Op](TImage& Self) -> TImage& {
            Self.Run([Op](TGlarion& G) { (G.*Op)(); });
            return Self;
        },
        py::return_value_policy::reference, Doc);
}

template <class Class>
void WithByte(Class& C, const char* Name, const char* Arg, void (TGlarion::*Op)(uint8_t), const char* Doc) {
    C.def(
        Name,
        [Op, Arg](TImage& Self, int64_t V) -> TImage& {
            const uint8_t b = Byte(V, Arg);
            Self.Run([Op, b](TGlarion& G) { (G.*Op)(b); });
            return Self;
        },
        py::arg(Arg), py::return_value_policy::reference, Doc);
}

template <class Class>
void WithCount(Class& C, const char* Name, const char* Arg, int64_t Default, void (TGlarion::*Op)(int32_t),
               const char* Doc, TAlphaEffect Effect = TAlphaEffect::Keep) {
    C.def(
        Name,
        [Op, Arg, Effect, Name](TImage& Self, int64_t N) -> TImage& {
            const int32_t n = Int32(N, Arg);
            Self.Run([Op, n](TGlarion& G) { (G.*Op)(n); }, Effect, Name);
            return Self;
        },
        py::arg(Arg) = Default, py::return_value_policy::reference, Doc);
}

template <class Class>
void WithVertical(Class& C, const char* Name, void (TGlarion::*Op)(bool), const char* Doc) {
    C.def(
        Name,
        [Op](TImage& Self, bool Vertical) -> TImage& {
            Self.Run([Op, Vertical](TGlarion& G) { (G.*Op)(Vertical); });
            return Self;
        },
        py::arg("vertical") = true, py::return_value_policy::reference, Doc);
}

template <class Class>
void WithDirection(Class& C, const char* Name, void (TGlarion::*Op)(glarion::TDirection), const char* Doc) {
    C.def(
        Name,
        [Op](TImage& Self, int64_t Direction) -> TImage& {
            const auto d = Choice<glarion::TDirection>(Direction, 8, "direction");
            Self.Run([Op, d](TGlarion& G) { (G.*Op)(d); });
            return Self;
        },
        py::arg("direction"), py::return_value_policy::reference, Doc);
}

// The most threads set_thread_count gives, as --threads and GLARION_THREADS.
constexpr int64_t kMaxThreads = 1024;

// Exceptions of the component, as the module's classes (set in the module's
// initialisation below; each is a subclass of Error).
struct TErrorClasses {
    py::object Error, NoBitmap, BitmapConvert, BitmapSize, Kernel, ColorRange, ImageFile;
};
TErrorClasses* gErrors = nullptr;

void Raise(const py::object& Class, const platform::Exception& E) { PyErr_SetString(Class.ptr(), E.what()); }

}  // namespace

PYBIND11_MODULE(_glarion, m) {
    m.doc() = "The glarion component on numpy arrays (native part; import glarion instead).";
    m.attr("__version__") = GLARION_VERSION_STRING;
    // Qt's image plugins and its message handler are set up here, on the
    // importing thread: set up first on a thread that then ends, Qt's
    // global state frees memory of that thread's at exit and corrupts the
    // heap.
    qtbridge::InstallImageMessageHandler();
    qtbridge::ImageFormats();

    // The exception classes: glarion.Error and one subclass per failure.
    // Never freed: the classes must outlive every translation, up to the
    // interpreter's exit.
    gErrors = new TErrorClasses;
    TErrorClasses& errors = *gErrors;
    const auto make = [&](const char* Name, py::handle Base, const char* Doc) {
        py::object cls = py::reinterpret_steal<py::object>(
            PyErr_NewExceptionWithDoc((std::string("glarion.") + Name).c_str(), Doc, Base.ptr(), nullptr));
        m.attr(Name) = cls;
        return cls;
    };
    errors.Error = make("Error", PyExc_Exception, "Base class of every error the component raises.");
    errors.NoBitmap = make("NoBitmapError", errors.Error, "The image holds no picture.");
    errors.BitmapConvert = make("BitmapConvertError", errors.Error, "The picture could not be read or written.");
    errors.BitmapSize = make("BitmapSizeError", errors.Error, "The two pictures are not of the same size.");
    const py::tuple kernelBases = py::make_tuple(errors.Error, py::handle(PyExc_ValueError));
    errors.Kernel = make("KernelError", kernelBases, "A kernel of a size below 1 or with its anchor outside it.");
    const py::tuple rangeBases = py::make_tuple(errors.Error, py::handle(PyExc_ValueError));
    errors.ColorRange = make("ColorRangeError", rangeBases, "A colour value out of its range.");
    const py::tuple fileBases = py::make_tuple(errors.Error, py::handle(PyExc_OSError));
    errors.ImageFile = make("ImageFileError", fileBases, "A file that cannot be read, decoded or written.");
    pyglarion::SetWarningClass(make("ImageWarning", PyExc_UserWarning,
                                    "What a picture lost on the way: a channel dropped, a depth reduced, "
                                    "metadata a format cannot hold."));
    py::register_exception_translator([](std::exception_ptr P) {
        try {
            if (P) std::rethrow_exception(P);
        } catch (const glarion::EGlarionNoBitmap& e) {
            Raise(gErrors->NoBitmap, e);
        } catch (const glarion::EGlarionBitmapConvert& e) {
            Raise(gErrors->BitmapConvert, e);
        } catch (const glarion::EGlarionBitmapSize& e) {
            Raise(gErrors->BitmapSize, e);
        } catch (const glarion::EGlarionKernel& e) {
            Raise(gErrors->Kernel, e);
        } catch (const glarion::EColorSpaceConvert& e) {
            Raise(gErrors->ColorRange, e);
        } catch (const qtbridge::EImageFile& e) {
            Raise(gErrors->ImageFile, e);
        } catch (const platform::EOutOfMemory& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        } catch (const platform::Exception& e) {
            Raise(gErrors->Error, e);
        }
    });

    m.def(
        "set_thread_count",
        [](int64_t Count) {
            // The tool's bound on --threads and GLARION_THREADS: more threads
            // than that only exhaust the system.
            glarion::SetThreadCount(static_cast<int32_t>(std::clamp<int64_t>(Count, 0, kMaxThreads)));
        },
        py::arg("count"),
        "Threads the operations use on large pictures, at most 1024 (larger counts give 1024); 0 or less "
        "restores the default (GLARION_THREADS, otherwise every core). Results are the same for any count.");
    m.def("thread_count", &glarion::ThreadCount, "The thread count the operations use.");

    auto image = pyglarion::BindImage(m);

    Plain(image, "invert", &TGlarion::Invert, "Negative: every channel c becomes 255 - c.");
    Plain(image, "square", &TGlarion::Square, "Every channel c becomes c * c, limited to 255.");
    image.def(
        "add",
        [](TImage& Self, int64_t V) -> TImage& {
            const auto v = static_cast<int16_t>(Ranged(V, -32768, 32767, "v"));
            Self.Run([v](TGlarion& G) { G.Add(v); });
            return Self;
        },
        py::arg("v"), py::return_value_policy::reference,
        "Adds v (-32768..32767) to every channel, limited to 0..255.");
    image.def(
        "subtract",
        [](TImage& Self, int64_t V, bool Reverse) -> TImage& {
            const auto v = static_cast<int16_t>(Ranged(V, -32768, 32767, "v"));
            Self.Run([v, Reverse](TGlarion& G) { G.Subtract(v, Reverse); });
            return Self;
        },
        py::arg("v"), py::arg("reverse") = false, py::return_value_policy::reference,
        "Subtracts v from every channel (reverse: the channel from v), limited to 0..255.");
    image.def(
        "multiply",
        [](TImage& Self, double F) -> TImage& {
            const auto f = static_cast<float>(F);
            Self.Run([f](TGlarion& G) { G.Multiply(f); });
            return Self;
        },
        py::arg("f"), py::return_value_policy::reference,
        "Multiplies every channel by f in single precision, rounding halves to even; NaN gives 0.");
    WithByte(image, "logical_and", "mask", &TGlarion::LogicalAnd, "Every channel AND mask (0..255).");
    WithByte(image, "logical_or", "mask", &TGlarion::LogicalOr, "Every channel OR mask (0..255).");
    WithByte(image, "logical_xor", "mask", &TGlarion::LogicalXor, "Every channel XOR mask (0..255).");
    WithByte(image, "shift_left", "n", &TGlarion::ShiftLeft, "Shifts every channel left by n (0..255, mod 32) bits.");
    WithByte(image, "shift_right", "n", &TGlarion::ShiftRight,
             "Shifts every channel right by n (0..255, mod 32) bits.");

    image.def(
        "alpha_blend",
        [](TImage& Self, TImage& Other, int64_t Op, double Alpha, double BitmapAlpha, bool Premultiplied) -> TImage& {
            const auto op = Choice<glarion::TAlphaBlendOp>(Op, 6, "op");
            Self.AlphaBlend(Other, op, static_cast<float>(Alpha), static_cast<float>(BitmapAlpha), Premultiplied);
            return Self;
        },
        py::arg("other"), py::arg("op"), py::arg("alpha"), py::arg("bitmap_alpha"), py::arg("premultiplied") = false,
        py::return_value_policy::reference,
        "Porter-Duff compositing of this picture (A, with alpha) and other (B, with bitmap_alpha), alphas limited "
        "to 0..1. OVER, ATOP, XOR and PLUS raise BitmapSizeError when the sizes differ.");
    image.def(
        "apply_kernel",
        [](TImage& Self, const py::array& Weights, py::object Anchor, int64_t Multiplier, int64_t Divisor,
           int64_t Bias) -> TImage& {
            auto kernel = KernelFrom(Weights, std::move(Anchor), Multiplier, Divisor, Bias);
            Self.Run([&](TGlarion& G) { G.ApplyKernel(kernel.get()); });
            return Self;
        },
        py::arg("weights"), py::arg("anchor") = py::none(), py::arg("multiplier") = 1, py::arg("divisor") = 1,
        py::arg("bias") = 0, py::return_value_policy::reference,
        "Correlation with an integer kernel: weights is a 2-D array, top row first as the picture is seen; "
        "anchor (column, row) counted the same way, the centre by default. Each sum is scaled by "
        "multiplier / divisor (rounding halves away from zero), bias added, limited to 0..255; pixels whose "
        "window leaves the picture become black.");
    Plain(image, "blur", &TGlarion::Blur, "3 x 3 average; a black frame one pixel wide.");
    WithVertical(image, "smooth", &TGlarion::Smooth,
                 "Difference of the rows above and below (vertical) or of the columns.");
    WithVertical(image, "sobel", &TGlarion::Sobel, "Sobel gradient, upwards (vertical) or to the right.");
    WithVertical(image, "isotropic", &TGlarion::Isotropic, "Isotropic gradient, upwards (vertical) or to the right.");
    WithDirection(image, "compass", &TGlarion::Compass, "Compass gradient towards direction (a Direction).");
    WithDirection(image, "emboss", &TGlarion::Emboss, "Grey relief against the neighbour in direction.");
    image.def(
        "motion_blur",
        [](TImage& Self, int64_t Direction, int64_t Passes) -> TImage& {
            const auto d = Choice<glarion::TDirection>(Direction, 8, "direction");
            const int32_t n = Int32(Passes, "passes");
            Self.Run([d, n](TGlarion& G) { G.MotionBlur(d, n); });
            return Self;
        },
        py::arg("direction"), py::arg("passes") = 1, py::return_value_policy::reference,
        "Averages along direction's line, passes times.");

    image.def(
        "flip",
        [](TImage& Self, int64_t Mode) -> TImage& {
            const auto mode = Choice<glarion::TFlipMode>(Mode, 3, "mode");
            Self.Run([&Self, mode](TGlarion& G) {
                G.Flip(mode);
                Self.FlipAlpha(mode);
            });
            return Self;
        },
        py::arg("mode"), py::return_value_policy::reference,
        "Turns the picture upside down (VERTICAL), mirrors it left to right (HORIZONTAL), or both.");
    WithCount(image, "zoom_in", "order", 2, &TGlarion::ZoomIn,
              "Enlarges order times with interpolation (order <= 1 does nothing); MemoryError when the result "
              "would not fit. Drops an alpha channel with an ImageWarning.",
              TAlphaEffect::Drop);
    WithCount(image, "zoom_out", "order", 2, &TGlarion::ZoomOut,
              "Shrinks 2^(order-1) times, combining each block's pixels with a bitwise AND (not an average, as "
              "cv2.resize's INTER_AREA); the last column and row become white (order < 1 does nothing). Drops an "
              "alpha channel with an ImageWarning.",
              TAlphaEffect::Drop);
    WithCount(image, "erode", "passes", 1, &TGlarion::Erode, "Passes of the 3 x 3 majority minimum.");
    WithCount(image, "dilate", "passes", 1, &TGlarion::Dilate, "Passes of the 3 x 3 majority maximum.");
    WithCount(image, "opening", "passes", 1, &TGlarion::Opening, "erode(passes), then dilate(passes).");
    WithCount(image, "closing", "passes", 1, &TGlarion::Closing, "dilate(passes), then erode(passes).");
    Plain(image, "median", &TGlarion::Median, "3 x 3 majority median; the one-pixel frame becomes black.");
    WithCount(image, "mosaic", "shift", 1, &TGlarion::Mosaic,
              "Blocks of 2^shift pixels; the last column and row are kept. Drops an alpha channel with an "
              "ImageWarning.",
              TAlphaEffect::Drop);

    pyglarion::BindColourSpaces(m);
}
