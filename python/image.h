// The Python module's Image: a TGlarion with its bitmap, what the file or
// array held beside the 24-bit picture (alpha, grey, metadata), and the lock
// that keeps one operation at a time on it.
//
// Locking: an operation, a conversion and a view's creation each hold the
// image's mutex while they touch the picture, and every one of them releases
// the GIL before it waits for the mutex; no thread waits for the GIL while it
// holds an image's mutex. So the GIL and the mutexes can never deadlock.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/operations.h>
#include <glarion/imagefile.h>

namespace pyglarion {

namespace py = pybind11;

// The warning class of the module's notes (glarion.ImageWarning), set once
// by the module's initialisation; Warn raises it with the GIL held.
void SetWarningClass(py::handle Class);
void Warn(const std::string& Message);
void WarnAll(const std::vector<std::string>& Messages);

class TImage {
public:
    TImage();

    // Array's pixels: uint8, H x W (grey), H x W x 3 (RGB) or H x W x 4
    // (RGBA, the alpha carried beside the picture); any strides.
    static std::unique_ptr<TImage> FromArray(const py::array& Array);
    // A file: a path (str, bytes, os.PathLike) or an object with read().
    static std::unique_ptr<TImage> Open(const py::object& Source, int64_t MaxPixels);
    // A file's bytes in memory.
    static std::unique_ptr<TImage> Decode(const py::buffer& Data, int64_t MaxPixels);

    // Target a path or an object with write(); Format as the tool's --format
    // (taken from the path's extension when empty); Quality and Compression
    // -1 for the defaults.
    void Save(const py::object& Target, const std::string& Format, int Quality, int Compression);
    py::bytes Encode(const std::string& Format, int Quality, int Compression);

    int32_t Width();
    int32_t Height();
    int Channels();  // of array(): 1, 3 or 4
    std::string Mode();

    // A copy in numpy's convention, H x W, H x W x 3 or H x W x 4.
    py::array Array();
    // The same into Out, a writeable C-ordered uint8 array of that shape.
    void ArrayInto(py::array Out);
    // A read-only array over the work buffer itself (H x W x 3, R, G, B).
    static py::array View(const py::object& Self);

    std::unique_ptr<TImage> Copy();
    py::tuple State();
    static std::unique_ptr<TImage> FromState(const py::tuple& State);
    bool Equals(TImage& Other);

    // Runs Call on the control without the GIL, under the image's lock (and
    // Other's, given Other's bitmap; a copy taken first when Other is this
    // image), as operation Op with Args: a carried alpha plane follows Op's
    // MapPlane, or is dropped with a warning when Op resamples. Raises
    // BufferError while views exist.
    void Apply(const glarion::TOperation& Op, const glarion::TArgValues& Args, TImage* Other,
               const std::function<void(glarion::TGlarion&, const platform::TBitmap*)>& Call);

private:
    void CheckPicture() const;
    void CheckChangeable() const;
    void DropAlpha(const std::string& Name);
    // Moves the alpha plane as Op moved the pixels of a Width x Height
    // picture.
    void FollowPlane(const glarion::TOperation& Op, const glarion::TArgValues& Args, int32_t Width, int32_t Height);
    void Adopt(imagefile::TImageInfo Info);
    imagefile::TImageInfo InfoForSaving() const;
    int ChannelsLocked() const;

    std::unique_ptr<glarion::TGlarion> FControl;
    std::mutex FMutex;
    // Views (Image.view()) alive; operations are refused while there are any.
    std::atomic<int64_t> FExports{0};
    // What the array or file held beside the picture; Alpha is Width x Height
    // (top row first) or empty, Grey asks for grey arrays and files back.
    imagefile::TImageInfo FInfo;
};

}  // namespace pyglarion

namespace pybind11::detail {

// An Image made by Image.__new__ without __init__ has no C++ object behind
// it; pybind11 would hand out uninitialised memory. Refuse it instead.
template <>
class type_caster<pyglarion::TImage> : public type_caster_base<pyglarion::TImage> {
public:
    bool load(handle Src, bool Convert);
};

}  // namespace pybind11::detail
