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
#include <glarion/qt/imagefile.h>
#include <glarion/version.h>

#include "operations.h"

namespace py = pybind11;

namespace {

using glarion::TGlarion;
using platform::TBitmap;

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
            qtbridge::LoadBitmapFromFile(name, bitmap, MaxPixels);
            image->FControl->SetBitmap(&bitmap);
        }
        return image;
    }

    void Save(const py::object& Path) {
        const std::string name = FileName(Path);
        CheckPicture();
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        qtbridge::SaveBitmapToFile(name, *FControl->Bitmap());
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

    // Runs Op on the control without the GIL.
    template <class F>
    void Run(F Op) {
        CheckPicture();
        if (FExports > 0)
            throw py::buffer_error("the picture has views (Image.view()); delete them before changing it");
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        Op(*FControl);
    }

    // Runs Op(control, Other's bitmap) as Run does, Other's lock held too;
    // when Other is this very picture, Op gets a copy taken first.
    template <class F>
    void RunWith(TImage& Other, F Op) {
        if (&Other == this) {
            Run([&](TGlarion& G) {
                TBitmap copy;
                copy.Assign(G.Bitmap());
                Op(G, &copy);
            });
            return;
        }
        Other.CheckPicture();
        CheckPicture();
        if (FExports > 0)
            throw py::buffer_error("the picture has views (Image.view()); delete them before changing it");
        py::gil_scoped_release unlocked;
        std::scoped_lock lock(FMutex, Other.FMutex);
        Op(*FControl, Other.FControl->Bitmap());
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
    py::object Error, NoBitmap, BitmapConvert, BitmapSize, Kernel, ColorRange, Range, ImageFile;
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
    errors.Range = make("RangeError", rangeBases,
                        "An argument the operation cannot work with: a crop rectangle outside the picture, a size "
                        "below 1.");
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
        } catch (const glarion::EGlarionRange& e) {
            Raise(gErrors->Range, e);
        } catch (const qtbridge::EImageFile& e) {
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
        .def_static("open", &TImage::Open, py::arg("path"), py::arg("max_pixels") = qtbridge::kDefaultMaxPixels,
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

    glarion_python::RegisterOperations(
        m, image, [](py::handle Self, py::handle Other, const glarion_python::TOperationCall& Call) {
            TImage& self = Self.cast<TImage&>();
            if (Other.is_none())
                self.Run([&](TGlarion& G) { Call(G, nullptr); });
            else
                self.RunWith(Other.cast<TImage&>(), Call);
        });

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
