// The Python module's native half, glarion._glarion: the exception classes,
// the thread count, the Image class (image_binding.cpp) with the methods the
// operation table gives it (operations.cpp), and the colour-space functions
// (colorspace.cpp). Pictures cross the boundary as numpy arrays in numpy's
// own convention (H x W x 3, uint8, R, G, B, first row at the top); the
// component's B, G, R bottom-up buffer is converted in convert.cpp and
// nowhere else.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/operations.h>
#include <glarion/version.h>

#include "bindings.h"
#include "operations.h"
#include "rowbands.h"
#include "signature.h"

namespace py = pybind11;

namespace {

using pyglarion::TImage;

// Exceptions of the component, as the module's classes (set in the module's
// initialisation below; each is a subclass of Error).
struct TErrorClasses {
    py::object Error, NoBitmap, BitmapConvert, BitmapSize, Kernel, ColorRange, Range, ImageFile;
};
TErrorClasses* gErrors = nullptr;

// Messages name files by the bytes given, which need not be UTF-8: they are
// decoded as the file system's names are (os.fsdecode), never lost.
void Raise(const py::object& Class, const platform::Exception& E) {
    const py::object message = py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(E.what()));
    if (message) PyErr_SetObject(Class.ptr(), message.ptr());
}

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
        } catch (const glarion::EGlarionRange& e) {
            Raise(gErrors->Range, e);
        } catch (const imagefile::EImageFile& e) {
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
            glarion::SetThreadCount(static_cast<int32_t>(std::clamp<int64_t>(Count, 0, platform::kMaxThreads)));
        },
        py::arg("count"),
        "Threads the operations use on large pictures, at most 1024 (larger counts give 1024); 0 or less "
        "restores the default (GLARION_THREADS, otherwise every core). Results are the same for any count.");
    m.def("thread_count", &glarion::ThreadCount, "The thread count the operations use.");

    auto image = pyglarion::BindImage(m);
    glarion_python::RegisterOperations(m, image,
                                       [](py::handle Self, py::handle Other, const glarion::TOperation& Op,
                                          const glarion::TArgValues& Args, const glarion_python::TOperationCall& Call) {
                                           TImage& self = Self.cast<TImage&>();
                                           TImage* other = Other.is_none() ? nullptr : &Other.cast<TImage&>();
                                           self.Apply(Op, Args, other, Call);
                                       });

    // Each operation's method name with the position and name of its
    // picture parameter (or None): the package makes its functions on arrays
    // from these.
    py::list operations;
    for (const glarion::TOperation& op : glarion::Operations()) {
        py::object picture = py::none();
        const auto params = glarion_python::Parameters(op);
        for (size_t i = 0; i < params.size(); ++i)
            if (op.Arguments[params[i].Argument].Kind == glarion::TArgKind::Picture)
                picture = py::make_tuple(i, params[i].Name);
        operations.append(py::make_tuple(glarion::MethodName(op), picture));
    }
    m.attr("_operations") = py::tuple(operations);

    pyglarion::BindColourSpaces(m);
}
