// The Image class as Python sees it: construction, files, conversion to and
// from numpy, copies, pickling, comparison. The operations are bound beside
// it, in the module's own file.
#include <pybind11/stl.h>

#include <optional>

#include "bindings.h"

namespace pyglarion {

namespace {

// The text behind help(Image). Nothing ties it to the code, so a change to how an operation treats
// alpha or borders has to be made here by hand as well.
constexpr const char* kClassDoc = R"(A picture and the component's operations on it.

Image(array) takes a uint8 array, first row at the top: H x W (grey), H x W x 3
(RGB) or H x W x 4 (RGBA), of any strides (Fortran order, slices, read-only
arrays). Other dtypes are refused with TypeError: reduce uint16 pictures to
8 bits first, e.g. (a >> 8).astype(np.uint8). A grey array comes back grey
from array() while every pixel stays grey; an RGBA array's alpha is carried
beside the picture: operations that keep pixels in place keep it, flip
mirrors it, and those that resample (zoom_in, zoom_out, mosaic) drop it with
an ImageWarning. Every operation changes the picture in place and returns the
image, so calls chain: Image(a).invert().blur().array().

Where results differ from cv2: erode, dilate, opening, closing and median
compare whole pixels by a majority of channels (not each channel alone);
kernel filters (blur, sobel, apply_kernel, ...) leave a black frame where the
window leaves the picture (no border extension); zoom_out combines pixels
with a bitwise AND and leaves its last column and row white.)";

// Gives Save and Encode their int, where -1 stands for the default. Only None becomes -1: an
// explicit -1 raises ValueError, as does 101 for a Max of 100. The argument arrives as 64 bits, so
// a number such as 2**40 still reaches this check and its message.
int Option(const std::optional<int64_t>& Value, const char* Name, int64_t Max) {
    if (!Value) return -1;
    if (*Value < 0 || *Value > Max)
        throw py::value_error(std::string(Name) + " must be in 0.." + std::to_string(Max) + ", got " +
                              std::to_string(*Value));
    return static_cast<int>(*Value);
}

std::string Repr(TImage& I) {
    // The size is read once, so the empty test and the text agree. A grey picture 640 wide and 480
    // high shows as 640x480 grey, width first, unlike shape.
    const int32_t w = I.Width(), h = I.Height();
    if (w == 0 || h == 0) return "<glarion.Image empty>";
    return "<glarion.Image " + std::to_string(w) + "x" + std::to_string(h) + " " + I.Mode() + ">";
}

// Height comes before width, as in numpy, and one channel drops the last axis: a picture 640 wide
// and 480 high gives (480, 640) when grey and (480, 640, 3) when RGB.
py::tuple Shape(TImage& I) {
    const int channels = I.Channels();
    if (channels == 1) return py::make_tuple(I.Height(), I.Width());
    return py::make_tuple(I.Height(), I.Width(), channels);
}

void BindFiles(py::class_<TImage>& C) {
    C.def_static("open", &TImage::Open, py::arg("file"), py::arg("max_pixels") = imagefile::kDefaultMaxPixels,
                 "Loads an image file: a path (str, bytes, os.PathLike) or a binary file object (open(..., 'rb'), "
                 "io.BytesIO). BMP, PNG, JPEG, TIFF, WebP, GIF and the other formats the tool reads; pictures of "
                 "more than max_pixels pixels are refused before decoding. An alpha channel and a grey picture "
                 "are carried as for arrays; metadata (EXIF with its orientation tag, ICC, XMP, text) is kept "
                 "for save(), and the pixels are never rotated by the orientation. What the 24-bit picture "
                 "cannot hold is reported as an ImageWarning.")
        .def_static("decode", &TImage::Decode, py::arg("data"), py::arg("max_pixels") = imagefile::kDefaultMaxPixels,
                    "Image.open on a file's bytes in memory (bytes, bytearray, memoryview).")
        .def(
            "save",
            [](TImage& Self, const py::object& Target, const std::optional<std::string>& Format,
               const std::optional<int64_t>& Quality, const std::optional<int64_t>& Compression) {
                // Without a format the empty string tells Save to go by the path's extension. The
                // bounds are the widest of the formats and do not depend on the one chosen:
                // compression 5 passes here for a TIFF too, although its range is 0..1.
                Self.Save(Target, Format.value_or(""), Option(Quality, "quality", 100),
                          Option(Compression, "compression", 9));
            },
            py::arg("file"), py::arg("format") = py::none(), py::arg("quality") = py::none(),
            py::arg("compression") = py::none(),
            "Writes the picture to a path or a binary file object, in format (an extension: 'png', 'jpg') or "
            "the one the name's extension gives. quality (JPEG and WebP, 0..100) and compression (PNG 0..9, "
            "TIFF 0..1) are the tool's --quality and --compression, with its defaults. A .bmp holds exactly the 24-bit "
            "buffer. A path is replaced "
            "only when the file is complete. What the format cannot hold is reported as an ImageWarning.")
        .def(
            "encode",
            [](TImage& Self, const std::string& Format, const std::optional<int64_t>& Quality,
               const std::optional<int64_t>& Compression) {
                return Self.Encode(Format, Option(Quality, "quality", 100), Option(Compression, "compression", 9));
            },
            py::arg("format"), py::arg("quality") = py::none(), py::arg("compression") = py::none(),
            "The bytes save() would write in format.");
}

void BindArrays(py::class_<TImage>& C) {
    C.def_property_readonly("width", &TImage::Width, "Columns of the picture.")
        .def_property_readonly("height", &TImage::Height, "Rows of the picture.")
        .def_property_readonly("shape", &Shape, "The shape of array(): (height, width[, channels]).")
        .def_property_readonly("mode", &TImage::Mode, "'RGB', 'RGBA' (an alpha channel carried) or 'grey'.")
        .def(
            "array",
            [](TImage& Self, const py::object& Out) -> py::object {
                if (Out.is_none()) return Self.Array();
                Self.ArrayInto(Out.cast<py::array>());
                // The caller's own object goes back, so one array can be filled again and again
                // without a new allocation for each picture.
                return Out;
            },
            py::arg("out") = py::none(),
            "A copy of the picture, first row at the top: H x W x 3 (RGB), H x W x 4 with a carried alpha "
            "channel, H x W for a grey picture whose pixels are all still grey. With out (a writeable C-ordered "
            "uint8 array of that shape) the pixels go there, and out is returned.")
        .def(
            "__array__",
            [](TImage& Self, const py::object& Dtype, const py::object&) {
                py::array a = Self.Array();
                // The conversion is numpy's astype on the uint8 copy, so the numbers stay as they
                // are: 255 becomes 255.0 for float32, not 1.0.
                return Dtype.is_none() ? a : py::array(a.attr("astype")(Dtype));
            },
            py::arg("dtype") = py::none(), py::arg("copy") = py::none(), "np.asarray(image): array().")
        .def("view", &TImage::View,
             "A read-only H x W x 3 array over the picture itself, without a copy, in the order of array() "
             "(no alpha, always three channels). While a view exists the picture cannot be changed "
             "(operations raise BufferError).");
}

// copy, copy.copy and copy.deepcopy all go through Copy, and the deepcopy memo is ignored.
// Pickling takes another route: State packs the image into a tuple and FromState rebuilds it from
// that, so those two must change together.
void BindCopies(py::class_<TImage>& C) {
    C.def("copy", &TImage::Copy, "A new image with the same picture, alpha and metadata.")
        .def("__copy__", &TImage::Copy)
        .def(
            "__deepcopy__", [](TImage& Self, const py::object&) { return Self.Copy(); }, py::arg("memo"))
        .def(py::pickle([](TImage& Self) { return Self.State(); },
                        [](const py::tuple& State) { return TImage::FromState(State); }))
        .def(
            "__eq__",
            [](TImage& Self, const py::object& Other) -> py::object {
                // NotImplemented rather than False lets Python ask the other operand and then fall
                // back on identity, so image == 5 is False while a foreign type may still define
                // the comparison. It is a shared object, hence the borrowed reference.
                if (!py::isinstance<TImage>(Other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                return py::bool_(Self.Equals(Other.cast<TImage&>()));
            },
            py::is_operator(), "Equal when size, pixels and alpha are.")
        .def("__repr__", &Repr);
    // Equality goes by content and operations change the content in place, so a hash would go
    // stale inside a dict or set. With None, hash(image) raises TypeError.
    C.attr("__hash__") = py::none();
}

}  // namespace

py::class_<TImage> BindImage(py::module_& M) {
    py::class_<TImage> image(M, "Image", kClassDoc);
    // The parameter type admits numpy arrays only: pybind11 refuses a nested list with TypeError
    // instead of converting it.
    image.def(py::init(&TImage::FromArray), py::arg("array"), "A picture holding a copy of array's pixels.");
    BindFiles(image);
    BindArrays(image);
    BindCopies(image);
    return image;
}

}  // namespace pyglarion
