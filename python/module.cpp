// The Python module's native half, glarion._glarion: an Image class over a
// TGlarion and its bitmap, the colour-space functions and the thread count.
// Pictures cross the boundary as numpy arrays in numpy's own convention
// (H x W x 3, uint8, R, G, B, first row at the top); the component's B, G, R
// bottom-up buffer is converted here and nowhere else.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/version.h>

namespace py = pybind11;

namespace {

using glarion::TGlarion;
using platform::TBitmap;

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

// --- pictures ----------------------------------------------------------------------

// Checks that Array is a picture: uint8, H x W (grey) or H x W x 3 (RGB).
void CheckPicture(const py::array& Array) {
    if (!Array.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error("expected a uint8 array, got dtype " + std::string(py::str(Array.dtype())));
    const bool grey = Array.ndim() == 2;
    const bool rgb = Array.ndim() == 3 && Array.shape(2) == 3;
    if (!grey && !rgb)
        throw py::value_error("expected an H x W x 3 (RGB) or H x W (grey) array, got shape " +
                              std::string(py::str(Array.attr("shape"))));
    if (Array.shape(0) < 1 || Array.shape(1) < 1) throw py::value_error("the picture is empty");
    if (Array.shape(0) > INT32_MAX || Array.shape(1) > INT32_MAX) throw py::value_error("the picture is too large");
}

// A 24-bit bitmap holding Array's pixels; any strides are honoured, so a
// non-contiguous array needs no copy of its own.
void BitmapFromArray(const py::array& Array, TBitmap& Bitmap) {
    CheckPicture(Array);
    const auto h = static_cast<int32_t>(Array.shape(0));
    const auto w = static_cast<int32_t>(Array.shape(1));
    int64_t bytes = 0;
    if (!platform::Dib24Size(w, h, bytes)) throw platform::EOutOfMemory();
    platform::TSurface surface;
    surface.Width = w;
    surface.Height = h;
    surface.Pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto* base = static_cast<const uint8_t*>(Array.data());
    const py::ssize_t sy = Array.strides(0), sx = Array.strides(1);
    const py::ssize_t sc = Array.ndim() == 3 ? Array.strides(2) : 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = base + y * sy + x * sx;
            surface.At(x, y) = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[sc]} << 8) | p[2 * sc];
        }
    }
    Bitmap.SetImage(std::move(surface), platform::pf24bit);
}

// --- the image -----------------------------------------------------------------------

// One picture: a control with its bitmap. Operations run without the GIL,
// one at a time per image. While read-only views of the buffer exist, no
// operation may run, since most of them replace the buffer.
class TImage {
public:
    TImage() : FControl(std::make_unique<TGlarion>(nullptr)) {}
    explicit TImage(const py::array& Array) : TImage() {
        TBitmap bitmap;
        BitmapFromArray(Array, bitmap);
        FControl->SetBitmap(&bitmap);
    }

    static std::unique_ptr<TImage> Open(const py::object& Path, int64_t MaxPixels) {
        const std::string name = FileName(Path);
        auto image = std::make_unique<TImage>();
        TBitmap bitmap;
        {
            py::gil_scoped_release unlocked;
            imagefile::LoadBitmapFromFile(name, bitmap, MaxPixels);
            image->FControl->SetBitmap(&bitmap);
        }
        return image;
    }

    void Save(const py::object& Path) {
        const std::string name = FileName(Path);
        CheckPicture();
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        imagefile::SaveBitmapToFile(name, *FControl->Bitmap());
    }

    int32_t Width() const { return Info().biWidth; }
    int32_t Height() const { return Info().biHeight; }

    // A copy in numpy's convention.
    py::array_t<uint8_t> Array() {
        CheckPicture();
        const int32_t w = Width(), h = Height();
        py::array_t<uint8_t> out({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w), py::ssize_t{3}});
        uint8_t* dst = out.mutable_data();
        {
            py::gil_scoped_release unlocked;
            std::lock_guard lock(FMutex);
            const ptrdiff_t stride = glarion::StrideOf(FControl->BitmapInfo());
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* src = FControl->Buffer() + (h - 1 - y) * stride;
                for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            }
        }
        return out;
    }

    // A read-only view of the work buffer with the same shape and order as
    // Array(), without a copy: negative row and channel strides walk the
    // bottom-up B, G, R rows top-down as R, G, B.
    py::array View(const py::object& Self) {
        CheckPicture();
        const int32_t w = Width(), h = Height();
        const ptrdiff_t stride = glarion::StrideOf(FControl->BitmapInfo());
        ++FExports;
        // The capsule keeps the image alive and counts the view out again.
        auto* holder = new py::object(Self);
        py::capsule release(holder, [](void* P) {
            auto* self = static_cast<py::object*>(P);
            self->cast<TImage&>().FExports -= 1;
            delete self;
        });
        const uint8_t* first = FControl->Buffer() + (h - 1) * stride + 2;
        py::array view(py::dtype::of<uint8_t>(),
                       {static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w), py::ssize_t{3}},
                       {static_cast<py::ssize_t>(-stride), py::ssize_t{3}, py::ssize_t{-1}}, first, release);
        view.attr("setflags")(py::arg("write") = false);
        return view;
    }

    // Runs Op on the control without the GIL; returns the image for chaining.
    template <class F>
    void Run(F Op) {
        CheckPicture();
        if (FExports > 0)
            throw py::buffer_error("the picture has views (Image.view()); delete them before changing it");
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        Op(*FControl);
    }

    void AlphaBlend(TImage& Other, int64_t Op, float Alpha, float BitmapAlpha, bool Premultiplied) {
        const auto op = Choice<glarion::TAlphaBlendOp>(Op, 6, "op");
        if (&Other == this) {
            // B is this very picture: blend with a copy taken first.
            Run([&](TGlarion& G) {
                TBitmap copy;
                copy.Assign(G.Bitmap());
                G.AlphaBlend(&copy, op, Alpha, BitmapAlpha, Premultiplied);
            });
            return;
        }
        Other.CheckPicture();
        CheckPicture();
        if (FExports > 0)
            throw py::buffer_error("the picture has views (Image.view()); delete them before changing it");
        py::gil_scoped_release unlocked;
        std::scoped_lock lock(FMutex, Other.FMutex);
        FControl->AlphaBlend(Other.FControl->Bitmap(), op, Alpha, BitmapAlpha, Premultiplied);
    }

    TGlarion& Control() { return *FControl; }

private:
    const platform::BITMAPINFOHEADER& Info() const { return FControl->BitmapInfo().bmiHeader; }

    void CheckPicture() const {
        if (FControl->Bitmap()->Empty()) throw glarion::EGlarionNoBitmap("No bitmap loaded.");
    }

    // A path as the bytes the file system sees (str, bytes or os.PathLike).
    static std::string FileName(const py::object& Path) {
        const py::object bytes = py::module_::import("os").attr("fsencode")(Path);
        return bytes.cast<std::string>();
    }

    std::unique_ptr<TGlarion> FControl;
    std::mutex FMutex;
    int64_t FExports = 0;
};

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
               const char* Doc) {
    C.def(
        Name,
        [Op, Arg](TImage& Self, int64_t N) -> TImage& {
            const int32_t n = Int32(N, Arg);
            Self.Run([Op, n](TGlarion& G) { (G.*Op)(n); });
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

// --- colour spaces -----------------------------------------------------------------------

glarion::TRGBPixel RGBArg(int64_t R, int64_t G, int64_t B) {
    if (R < 0 || R > 255 || G < 0 || G > 255 || B < 0 || B > 255)
        throw glarion::EColorSpaceConvert("RGB values out of range.");
    return glarion::RGBPixel(static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B));
}

py::tuple RGBTuple(glarion::TRGBPixel P) { return py::make_tuple(P.Red, P.Green, P.Blue); }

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
        } catch (const imagefile::EImageFile& e) {
            Raise(gErrors->ImageFile, e);
        } catch (const platform::EOutOfMemory& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        } catch (const platform::Exception& e) {
            Raise(gErrors->Error, e);
        }
    });

    m.def("set_thread_count", &glarion::SetThreadCount, py::arg("count"),
          "Threads the operations use on large pictures; 0 or less restores the default (GLARION_THREADS, "
          "otherwise every core). Results are the same for any count.");
    m.def("thread_count", &glarion::ThreadCount, "The thread count the operations use.");

    py::class_<TImage> image(m, "Image", R"(A picture and the component's operations on it.

Image(array) takes an H x W x 3 (RGB) or H x W (grey) uint8 array, first row
at the top. Every operation changes the picture in place and returns the
image, so calls chain: Image(a).invert().blur().array().)");
    image.def(py::init<const py::array&>(), py::arg("array"), "A picture holding a copy of array's pixels.")
        .def_static("open", &TImage::Open, py::arg("path"), py::arg("max_pixels") = imagefile::kDefaultMaxPixels,
                    "Loads an image file (BMP, PNG, JPEG and the other formats Qt reads); refuses pictures of more "
                    "than max_pixels pixels before decoding.")
        .def("save", &TImage::Save, py::arg("path"),
             "Writes the picture in the format the extension names; a .bmp holds exactly the 24-bit buffer. "
             "The file is replaced only when complete.")
        .def_property_readonly("width", &TImage::Width, "Columns of the picture.")
        .def_property_readonly("height", &TImage::Height, "Rows of the picture.")
        .def_property_readonly(
            "shape", [](const TImage& I) { return py::make_tuple(I.Height(), I.Width(), 3); },
            "(height, width, 3), the shape of array().")
        .def("array", &TImage::Array, "A copy of the picture: H x W x 3, uint8, RGB, first row at the top.")
        .def(
            "view", [](py::object Self) { return Self.cast<TImage&>().View(Self); },
            "A read-only array over the picture itself, without a copy, in the order of array(). While a view "
            "exists the picture cannot be changed (operations raise BufferError).")
        .def("__repr__", [](const TImage& I) {
            return "<glarion.Image " + std::to_string(I.Width()) + " x " + std::to_string(I.Height()) + ">";
        });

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
            Self.AlphaBlend(Other, Op, static_cast<float>(Alpha), static_cast<float>(BitmapAlpha), Premultiplied);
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
            Self.Run([mode](TGlarion& G) { G.Flip(mode); });
            return Self;
        },
        py::arg("mode"), py::return_value_policy::reference,
        "Turns the picture upside down (VERTICAL), mirrors it left to right (HORIZONTAL), or both.");
    WithCount(image, "zoom_in", "order", 2, &TGlarion::ZoomIn,
              "Enlarges order times with interpolation (order <= 1 does nothing); MemoryError when the result "
              "would not fit.");
    WithCount(image, "zoom_out", "order", 2, &TGlarion::ZoomOut,
              "Shrinks 2^(order-1) times; the last column and row become white (order < 1 does nothing).");
    WithCount(image, "erode", "passes", 1, &TGlarion::Erode, "Passes of the 3 x 3 majority minimum.");
    WithCount(image, "dilate", "passes", 1, &TGlarion::Dilate, "Passes of the 3 x 3 majority maximum.");
    WithCount(image, "opening", "passes", 1, &TGlarion::Opening, "erode(passes), then dilate(passes).");
    WithCount(image, "closing", "passes", 1, &TGlarion::Closing, "dilate(passes), then erode(passes).");
    Plain(image, "median", &TGlarion::Median, "3 x 3 majority median; the one-pixel frame becomes black.");
    WithCount(image, "mosaic", "shift", 1, &TGlarion::Mosaic,
              "Blocks of 2^shift pixels; the last column and row are kept.");

    m.def(
        "rgb_to_hsv",
        [](int64_t R, int64_t G, int64_t B) {
            const glarion::THSV v = glarion::RGBToHSV(RGBArg(R, G, B));
            return py::make_tuple(v.H, v.S, v.V);
        },
        py::arg("r"), py::arg("g"), py::arg("b"), "(h, s, v) of a colour: h in degrees, s and v 0..1.");
    m.def(
        "hsv_to_rgb", [](double H, double S, double V) { return RGBTuple(glarion::HSVToRGB({H, S, V})); },
        py::arg("h"), py::arg("s"), py::arg("v"), "(r, g, b) of h (0..360), s, v (0..1); ColorRangeError outside.");
    m.def(
        "rgb_to_hsl",
        [](int64_t R, int64_t G, int64_t B) {
            const glarion::THSL v = glarion::RGBToHSL(RGBArg(R, G, B));
            return py::make_tuple(v.H, v.S, v.L);
        },
        py::arg("r"), py::arg("g"), py::arg("b"), "(h, s, l) of a colour: h in degrees, s and l 0..1.");
    m.def(
        "hsl_to_rgb", [](double H, double S, double L) { return RGBTuple(glarion::HSLToRGB({H, S, L})); },
        py::arg("h"), py::arg("s"), py::arg("l"), "(r, g, b) of h (0..360), s, l (0..1); ColorRangeError outside.");
    m.def(
        "rgb_to_cmyk",
        [](int64_t R, int64_t G, int64_t B) {
            const glarion::TCMYK v = glarion::RGBToCMYK(RGBArg(R, G, B));
            return py::make_tuple(v.C, v.M, v.Y, v.K);
        },
        py::arg("r"), py::arg("g"), py::arg("b"), "(c, m, y, k) ink amounts 0..255 of a colour.");
    m.def(
        "cmyk_to_rgb",
        [](int64_t C, int64_t M, int64_t Y, int64_t K) {
            if (C < 0 || C > 255 || M < 0 || M > 255 || Y < 0 || Y > 255 || K < 0 || K > 255)
                throw glarion::EColorSpaceConvert("CMYK values out of range.");
            return RGBTuple(glarion::CMYKToRGB({static_cast<uint8_t>(C), static_cast<uint8_t>(M),
                                                static_cast<uint8_t>(Y), static_cast<uint8_t>(K)}));
        },
        py::arg("c"), py::arg("m"), py::arg("y"), py::arg("k"), "(r, g, b) of ink amounts 0..255.");
}
