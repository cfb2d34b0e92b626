/*
 * Holds one picture for Python: builds it from arrays, files, bytes or a pickled state, hands its
 * pixels out as copies or views, and runs operations on it. The pixels live in FControl's bitmap;
 * FInfo adds the alpha plane and the grey flag, and FMutex guards both once the image is shared.
 * Methods release the GIL before they lock FMutex and unlock before they take it back, so no
 * thread waits for the mutex while holding the GIL. Warnings and Python objects are therefore
 * dealt with outside the locked blocks. FExports counts the live views, and Apply refuses to
 * change a picture while there are any.
 */
#include "image.h"

#include <algorithm>
#include <cstring>

#include "convert.h"

namespace pyglarion {

namespace {

using glarion::TGlarion;

// Checks that Array is a picture and describes its pixels.
TArrayPixels PixelsOf(const py::array& Array) {
    if (!Array.dtype().is(py::dtype::of<uint8_t>()))
        throw py::type_error("expected a uint8 array, got dtype " + std::string(py::str(Array.dtype())));
    // Two dimensions mean grey; H x W x 1 is not accepted as grey and falls to the error below.
    const bool grey = Array.ndim() == 2;
    const bool colour = Array.ndim() == 3 && (Array.shape(2) == 3 || Array.shape(2) == 4);
    if (!grey && !colour)
        throw py::value_error("expected an H x W x 3 (RGB), H x W x 4 (RGBA) or H x W (grey) array, got shape " +
                              std::string(py::str(Array.attr("shape"))));
    if (Array.shape(0) < 1 || Array.shape(1) < 1) throw py::value_error("the picture is empty");
    int64_t bytes = 0;
    // Asked with the array's full-width sizes, before they are narrowed to int32_t below.
    if (!platform::Dib24Size(Array.shape(1), Array.shape(0), bytes)) throw platform::EOutOfMemory();
    TArrayPixels p;
    p.Data = static_cast<const uint8_t*>(Array.data());
    p.Height = static_cast<int32_t>(Array.shape(0));
    p.Width = static_cast<int32_t>(Array.shape(1));
    p.Channels = grey ? 1 : static_cast<int32_t>(Array.shape(2));
    // Strides are taken as numpy gives them, negative ones included, so slices and flipped arrays
    // need no copy first; BlockFromArray picks its loop by them.
    p.RowStride = Array.strides(0);
    p.ColumnStride = Array.strides(1);
    p.ChannelStride = grey ? 1 : Array.strides(2);
    return p;
}

// A path as the bytes the file system sees (str, bytes or os.PathLike).
std::string FileName(const py::object& Path) {
    // fsencode turns str and os.PathLike into bytes and leaves bytes alone; the cast then takes
    // those bytes without decoding them.
    return py::module_::import("os").attr("fsencode")(Path).cast<std::string>();
}

// Anything with __fspath__ counts as a path even if it has Method too, so a path object is opened
// by name.
bool IsFileObject(const py::object& O, const char* Method) {
    return !py::isinstance<py::str>(O) && !py::isinstance<py::bytes>(O) && py::hasattr(O, Method) &&
        !py::hasattr(O, "__fspath__");
}

// The name a file object goes by in messages and, for saving, its format.
std::string NameOf(const py::object& File) {
    if (py::hasattr(File, "name")) {
        const py::object name = File.attr("name");
        // A file opened from a descriptor has an integer as its name, which counts as no name.
        if (py::isinstance<py::str>(name) || py::isinstance<py::bytes>(name)) return FileName(name);
    }
    return "";
}

// The extension of Name, or "".
std::string ExtensionOf(const std::string& Name) {
    // A dot before the last slash belongs to a directory: "a.b/c" gives "", while "a.b/c.tar.png"
    // gives "png". A name ending in a dot gives "" as well.
    const size_t slash = Name.rfind('/'), dot = Name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Name.substr(dot + 1);
}

imagefile::TSaveOptions SaveOptions(const std::string& Format, int Quality, int Compression) {
    imagefile::TSaveOptions o;
    o.Format = Format;
    o.Quality = Quality;
    o.Compression = Compression;
    return o;
}

// Null until SetWarningClass is called; Warn uses UserWarning until then.
PyObject* gWarning = nullptr;

}  // namespace

// Takes a reference of its own, so the class stays alive when the caller lets go of it.
void SetWarningClass(py::handle Class) { gWarning = Class.inc_ref().ptr(); }

void Warn(const std::string& Message) {
    // PyErr_WarnEx gives a nonzero result when the user's filters turn the warning into an
    // exception, which is then passed on. The GIL must be held.
    if (PyErr_WarnEx(gWarning ? gWarning : PyExc_UserWarning, Message.c_str(), 1) != 0) throw py::error_already_set();
}

// Stops at the first message that raises; the ones after it are not issued.
void WarnAll(const std::vector<std::string>& Messages) {
    for (const auto& m : Messages) Warn(m);
}

TImage::TImage() : FControl(std::make_unique<TGlarion>(nullptr)) {}

std::unique_ptr<TImage> TImage::FromArray(const py::array& Array) {
    // The checks read Python attributes and so run with the GIL held; what they leave in pixels is
    // plain data for the block below.
    const TArrayPixels pixels = PixelsOf(Array);
    auto image = std::make_unique<TImage>();
    {
        // Array stays referenced by the caller for the whole call.
        py::gil_scoped_release unlocked;
        std::vector<uint8_t> alpha;
        // alpha stays empty unless the array has four channels, and an empty plane is how the rest
        // of the class knows a picture without alpha. No lock is needed, as no one else has the
        // image yet.
        platform::TPixelBlock block = BlockFromArray(pixels, &alpha);
        image->FControl->Bitmap()->SetImage(std::move(block), pixels.Width, pixels.Height, platform::pf24bit);
        image->FInfo.Width = pixels.Width;
        image->FInfo.Height = pixels.Height;
        // Remembers a two-dimensional array, since the bitmap itself has three channels either
        // way; ChannelsLocked uses the flag.
        image->FInfo.Grey = pixels.Channels == 1;
        image->FInfo.Alpha = std::move(alpha);
    }
    return image;
}

std::unique_ptr<TImage> TImage::Open(const py::object& Source, int64_t MaxPixels) {
    if (IsFileObject(Source, "read")) {
        // The whole file is read into memory at once. A file opened in text mode returns str and
        // is refused on the next line.
        const py::object data = Source.attr("read")();
        if (!py::isinstance<py::bytes>(data)) throw py::type_error("the file object must be opened in binary mode");
        std::string name = NameOf(Source);
        auto image = std::make_unique<TImage>();
        // Borrows the bytes without a copy. Bytes objects don't change and data holds a reference
        // until the function returns, so the decoder can read them without the GIL.
        const auto view =
            std::string_view(PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(data.ptr())));
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        {
            py::gil_scoped_release unlocked;
            imagefile::LoadBitmapFromBytes(view.data(), view.size(), *image->FControl->Bitmap(), info, notes, MaxPixels,
                                           name.empty() ? "picture" : name);
        }
        image->Adopt(std::move(info));
        // Issued once the image is complete and the GIL is back. If a filter turns a note into an
        // exception, Open raises and the image is destroyed.
        WarnAll(notes);
        return image;
    }
    const std::string name = FileName(Source);
    auto image = std::make_unique<TImage>();
    imagefile::TImageInfo info;
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        imagefile::LoadBitmapFromFile(name, *image->FControl->Bitmap(), info, notes, MaxPixels);
    }
    image->Adopt(std::move(info));
    WarnAll(notes);
    return image;
}

std::unique_ptr<TImage> TImage::Decode(const py::buffer& Data, int64_t MaxPixels) {
    // b keeps the buffer exported until the function returns, so a bytearray, for one, can't be
    // resized under the decoder while the GIL is released.
    const py::buffer_info b = Data.request();
    auto image = std::make_unique<TImage>();
    imagefile::TImageInfo info;
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        // size counts elements, not bytes: 100 elements of 2 bytes are 200 bytes to decode.
        imagefile::LoadBitmapFromBytes(b.ptr, static_cast<size_t>(b.size * b.itemsize), *image->FControl->Bitmap(),
                                       info, notes, MaxPixels, "picture");
    }
    image->Adopt(std::move(info));
    WarnAll(notes);
    return image;
}

// Called on images not yet handed to Python, hence without the lock.
void TImage::Adopt(imagefile::TImageInfo Info) {
    FInfo = std::move(Info);
    const auto& h = FControl->BitmapInfo().bmiHeader;
    // The plane is indexed by row and column of the bitmap, so a 4 x 3 picture needs exactly 12
    // bytes; a plane of another size is dropped rather than read out of step.
    if (FInfo.Alpha.size() != static_cast<size_t>(h.biWidth) * static_cast<size_t>(h.biHeight)) FInfo.Alpha.clear();
}

// The sizes come from the bitmap because Apply may change them without touching FInfo.Width and
// FInfo.Height. Reads shared state, so FMutex must be held.
imagefile::TImageInfo TImage::InfoForSaving() const {
    imagefile::TImageInfo info = FInfo;
    const auto& h = FControl->BitmapInfo().bmiHeader;
    info.Width = h.biWidth;
    info.Height = h.biHeight;
    return info;
}

void TImage::Save(const py::object& Target, const std::string& Format, int Quality, int Compression) {
    if (IsFileObject(Target, "write")) {
        // A format given by the caller wins; otherwise a file named "out.png" gives "png".
        const std::string format = Format.empty() ? ExtensionOf(NameOf(Target)) : Format;
        if (format.empty()) throw py::value_error("format= is needed to write to a file object without a name");
        // Encode finishes before write is called, so a picture that can't be encoded writes
        // nothing to the file object.
        Target.attr("write")(Encode(format, Quality, Compression));
        return;
    }
    const std::string name = FileName(Target);
    const imagefile::TSaveOptions options = SaveOptions(Format, Quality, Compression);
    std::vector<std::string> notes;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        // Checked under the lock, so the picture found here is the one that is saved.
        CheckPicture();
        imagefile::SaveBitmapToFile(name, *FControl->Bitmap(), InfoForSaving(), notes, options);
    }
    // The save is already done by now: a warning turned into an exception does not undo it.
    WarnAll(notes);
}

py::bytes TImage::Encode(const std::string& Format, int Quality, int Compression) {
    if (Format.empty()) throw py::value_error("format= is needed to encode a picture");
    const imagefile::TSaveOptions options = SaveOptions(Format, Quality, Compression);
    std::vector<std::string> notes;
    std::vector<uint8_t> bytes;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        CheckPicture();
        // Goes to a C++ vector first, because a Python bytes object can't be made until the GIL is
        // held again.
        bytes = imagefile::SaveBitmapToBytes(*FControl->Bitmap(), InfoForSaving(), notes, options);
    }
    WarnAll(notes);
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Read from the bitmap under the lock, so a call made during an operation on another thread waits
// and gets the finished size.
int32_t TImage::Width() {
    py::gil_scoped_release unlocked;
    std::lock_guard lock(FMutex);
    return FControl->BitmapInfo().bmiHeader.biWidth;
}

int32_t TImage::Height() {
    py::gil_scoped_release unlocked;
    std::lock_guard lock(FMutex);
    return FControl->BitmapInfo().bmiHeader.biHeight;
}

int TImage::Channels() {
    py::gil_scoped_release unlocked;
    std::lock_guard lock(FMutex);
    return ChannelsLocked();
}

// FMutex must be held. A plane of alpha gives 4 even for a grey picture. FInfo.Grey alone is not
// enough for 1, as an operation may have coloured the picture, so the buffer is scanned on each
// call; pictures not marked grey skip the scan.
int TImage::ChannelsLocked() const {
    if (!FInfo.Alpha.empty()) return 4;
    if (!FInfo.Grey || FControl->Bitmap()->Empty()) return 3;
    const auto& info = FControl->BitmapInfo();
    return BufferIsGrey({FControl->Buffer(), info.bmiHeader.biWidth, info.bmiHeader.biHeight, glarion::StrideOf(info)})
        ? 1
        : 3;
}

std::string TImage::Mode() {
    switch (Channels()) {
        case 1: return "grey";
        case 4: return "RGBA";
        default: return "RGB";
    }
}

py::array TImage::Array() {
    int32_t w = 0, h = 0;
    int channels = 3;
    glarion::TPixelBlock data;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        CheckPicture();
        const auto& info = FControl->BitmapInfo();
        w = info.bmiHeader.biWidth;
        h = info.bmiHeader.biHeight;
        // Size, channel count and pixels are all read under one lock, so they belong to the same
        // state of the picture.
        channels = ChannelsLocked();
        // The component's blocks come as huge pages when they are large.
        data = glarion::TPixelBlock::Allocate(
            static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels), false);
        ArrayFromBuffer({FControl->Buffer(), w, h, glarion::StrideOf(info)}, data.Data(), channels, FInfo.Alpha.data());
    }
    // The block moves to the heap so that the capsule can delete it by pointer when the last array
    // using it goes.
    auto owned = std::make_unique<glarion::TPixelBlock>(std::move(data));
    uint8_t* pixels = owned->Data();
    const py::capsule owner(owned.get(), [](void* P) { delete static_cast<glarion::TPixelBlock*>(P); });
    // Given up only after the capsule exists: had its constructor thrown, owned would still free
    // the block.
    owned.release();
    std::vector<py::ssize_t> shape{h, w};
    if (channels > 1) shape.push_back(channels);
    // With owner as its base the array uses the pixels in place instead of copying them. A grey
    // picture gets two axes, not a third of length 1.
    return py::array(py::dtype::of<uint8_t>(), shape, {}, pixels, owner);
}

void TImage::ArrayInto(py::array Out) {
    // ArrayFromBuffer writes packed rows one after another and knows no strides, so any other
    // layout has to be refused before the pointer is used.
    if (!Out.dtype().is(py::dtype::of<uint8_t>()) || !(Out.flags() & py::array::c_style) || !Out.writeable())
        throw py::value_error("out must be a writeable C-ordered uint8 array");
    // Shape and pointer are fetched while the GIL is held; the comparison below runs without it.
    const std::vector<py::ssize_t> given(Out.shape(), Out.shape() + Out.ndim());
    auto* data = static_cast<uint8_t*>(Out.mutable_data());
    std::string wanted;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        CheckPicture();
        const auto& info = FControl->BitmapInfo();
        const int32_t w = info.bmiHeader.biWidth, h = info.bmiHeader.biHeight;
        const int channels = ChannelsLocked();
        std::vector<py::ssize_t> shape{h, w};
        if (channels > 1) shape.push_back(channels);
        // The number of axes counts too: for a grey 480 x 640 picture (480, 640) fits and (480,
        // 640, 1) does not. Nothing is written on a mismatch.
        if (shape == given) {
            ArrayFromBuffer({FControl->Buffer(), w, h, glarion::StrideOf(info)}, data, channels, FInfo.Alpha.data());
            return;
        }
        wanted = "(" + std::to_string(h) + ", " + std::to_string(w) +
            (channels > 1 ? ", " + std::to_string(channels) : "") + ")";
    }
    // Thrown outside the block because reading out's shape as text needs the GIL; wanted carries
    // the picture's side of the message out of the lock.
    throw py::value_error("out has shape " + std::string(py::str(Out.attr("shape"))) + ", the picture " + wanted);
}

py::array TImage::View(const py::object& Self) {
    auto& image = Self.cast<TImage&>();
    int32_t w = 0, h = 0;
    ptrdiff_t stride = 0;
    const uint8_t* first = nullptr;
    {
        // Counted in under the lock, so no operation can be half way through
        // replacing the buffer while the view is made, and none starts after.
        py::gil_scoped_release unlocked;
        std::lock_guard lock(image.FMutex);
        image.CheckPicture();
        const auto& info = image.FControl->BitmapInfo();
        w = info.bmiHeader.biWidth;
        h = info.bmiHeader.biHeight;
        stride = glarion::StrideOf(info);
        // The red byte of the top-left pixel: the top row is last in the buffer and red is third
        // in a pixel. With h = 3 and a stride of 16 that is 2 * 16 + 2 = 34 bytes in.
        first = image.FControl->Buffer() + (h - 1) * stride + 2;
        ++image.FExports;
    }
    // The capsule keeps the image alive and counts the view out again.
    auto* holder = new py::object(Self);
    const py::capsule release(holder, [](void* P) {
        auto* self = static_cast<py::object*>(P);
        self->cast<TImage&>().FExports -= 1;
        delete self;
    });
    // Negative row and channel strides walk the bottom-up B, G, R rows
    // top-down as R, G, B.
    py::array view(py::dtype::of<uint8_t>(), {static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w), py::ssize_t{3}},
                   {static_cast<py::ssize_t>(-stride), py::ssize_t{3}, py::ssize_t{-1}}, first, release);
    // Read only, because a write through numpy would go around FMutex.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

std::unique_ptr<TImage> TImage::Copy() {
    auto copy = std::make_unique<TImage>();
    py::gil_scoped_release unlocked;
    std::lock_guard lock(FMutex);
    CheckPicture();
    // Only the source is locked, as the copy is not shared yet. FExports is not carried over: the
    // views are of the source's buffer.
    copy->FControl->SetBitmap(FControl->Bitmap());
    copy->FInfo = FInfo;
    return copy;
}

// The pickled form: (1, height, width, channels, pixels, grey), the pixels
// as array() gives them, C order.
py::tuple TImage::State() {
    const py::array pixels = Array();
    const auto* data = static_cast<const char*>(pixels.data());
    const py::bytes bytes(data, static_cast<size_t>(pixels.nbytes()));
    // Array() leaves out the third axis for grey, so the count is taken from the axes, not asked
    // of the picture again.
    const int channels = pixels.ndim() == 2 ? 1 : static_cast<int>(pixels.shape(2));
    return py::make_tuple(1, pixels.shape(0), pixels.shape(1), channels, bytes, FInfo.Grey);
}

std::unique_ptr<TImage> TImage::FromState(const py::tuple& State) {
    const auto bad = [] { return py::value_error("not the state of a pickled glarion.Image"); };
    // The size is tested first, since the entries are read by index after it. The leading 1 must
    // match what State writes.
    if (State.size() != 6 || !py::isinstance<py::int_>(State[0]) || State[0].cast<int>() != 1) throw bad();
    const auto h = State[1].cast<int64_t>(), w = State[2].cast<int64_t>();
    const auto channels = State[3].cast<int64_t>();
    if (!py::isinstance<py::bytes>(State[4])) throw bad();
    const auto bytes = State[4].cast<py::bytes>();
    // The byte count has to match exactly: 2 x 3 with 3 channels needs 18 bytes, or the array
    // below would describe memory the bytes object doesn't have.
    if (h < 1 || w < 1 || h > INT32_MAX || w > INT32_MAX || (channels != 1 && channels != 3 && channels != 4) ||
        static_cast<uint64_t>(PyBytes_GET_SIZE(bytes.ptr())) != static_cast<uint64_t>(h * w * channels))
        throw bad();
    std::vector<py::ssize_t> shape{h, w};
    if (channels > 1) shape.push_back(channels);
    // Wraps the bytes without copying them; FromArray then converts them into a block of the
    // image's own.
    const py::array pixels(py::dtype::of<uint8_t>(), shape, {}, PyBytes_AS_STRING(bytes.ptr()), bytes);
    auto image = FromArray(pixels);
    // FromArray marks only two-dimensional arrays grey, while a picture with alpha may carry the
    // flag as well, so the saved value replaces its guess.
    image->FInfo.Grey = State[5].cast<bool>();
    return image;
}

bool TImage::Equals(TImage& Other) {
    // Also keeps the same mutex from being locked twice below.
    if (&Other == this) return true;
    py::gil_scoped_release unlocked;
    // scoped_lock takes both without deadlock, even when another thread compares the same two
    // images the other way round.
    std::scoped_lock lock(FMutex, Other.FMutex);
    const auto& a = FControl->BitmapInfo().bmiHeader;
    const auto& b = Other.FControl->BitmapInfo().bmiHeader;
    const bool emptyA = FControl->Bitmap()->Empty(), emptyB = Other.FControl->Bitmap()->Empty();
    if (emptyA || emptyB) return emptyA && emptyB;
    // Comparing the planes also tells a picture with alpha from one without, whose plane is empty.
    // FInfo.Grey plays no part in equality.
    if (a.biWidth != b.biWidth || a.biHeight != b.biHeight || FInfo.Alpha != Other.FInfo.Alpha) return false;
    // Pixel bytes only: at width 5 that is 15 bytes a row, so the padding after them can't make
    // equal pictures differ.
    const size_t row = static_cast<size_t>(a.biWidth) * 3;
    const ptrdiff_t sa = glarion::StrideOf(FControl->BitmapInfo()),
                    sb = glarion::StrideOf(Other.FControl->BitmapInfo());
    for (int32_t y = 0; y < a.biHeight; ++y)
        if (std::memcmp(FControl->Buffer() + y * sa, Other.FControl->Buffer() + y * sb, row) != 0) return false;
    return true;
}

void TImage::CheckPicture() const {
    if (FControl->Bitmap()->Empty()) throw glarion::EGlarionNoBitmap("No bitmap loaded.");
}

// A view reads the buffer directly, and an operation may replace that buffer. Call with FMutex
// held; the exception is a plain C++ one, so it can be thrown without the GIL.
void TImage::CheckChangeable() const {
    CheckPicture();
    if (FExports > 0) throw py::buffer_error("the picture has views (Image.view()); delete them before changing it");
}

void TImage::DropAlpha(const std::string& Name) {
    if (FInfo.Alpha.empty()) return;
    {
        py::gil_scoped_release unlocked;
        std::lock_guard lock(FMutex);
        FInfo.Alpha.clear();
    }
    // Issued after the lock is gone. If the warning is turned into an exception, the operation and
    // the loss of alpha both stand.
    Warn("the alpha channel is dropped: " + Name + " resamples the picture.");
}

// Lets the alpha plane make the same move as the pixels. Width and Height are those from before
// the operation, the size the plane still has; without a MapPlane it stays as it is.
void TImage::FollowPlane(const glarion::TOperation& Op, const glarion::TArgValues& Args, int32_t Width,
                         int32_t Height) {
    if (FInfo.Alpha.empty() || !Op.MapPlane) return;
    Op.MapPlane(Args, FInfo.Alpha, Width, Height);
}

void TImage::Apply(const glarion::TOperation& Op, const glarion::TArgValues& Args, TImage* Other,
                   const std::function<void(TGlarion&, const platform::TBitmap*)>& Call) {
    {
        py::gil_scoped_release unlocked;
        // The plane moves from the picture's size before the call (crop,
        // rotate and resize change it).
        const auto size = [this] {
            const auto& h = FControl->BitmapInfo().bmiHeader;
            return std::pair{h.biWidth, h.biHeight};
        };
        // One mutex here, since locking this picture's twice would hang or worse when Other is the
        // picture itself.
        if (Other == nullptr || Other == this) {
            std::lock_guard lock(FMutex);
            CheckChangeable();
            const auto [width, height] = size();
            if (Other) {
                // B is this very picture: a copy taken first.
                glarion::TBitmap copy;
                copy.Assign(FControl->Bitmap());
                Call(*FControl, &copy);
            } else {
                Call(*FControl, nullptr);
            }
            // Comes after Call, so an operation that throws leaves the plane unmoved.
            FollowPlane(Op, Args, width, height);
        } else {
            std::scoped_lock lock(FMutex, Other->FMutex);
            // Other is only read, so it needs a picture but may have views; the picture being
            // changed may not.
            Other->CheckPicture();
            CheckChangeable();
            const auto [width, height] = size();
            Call(*FControl, Other->FControl->Bitmap());
            FollowPlane(Op, Args, width, height);
        }
    }
    // Left until the block has ended, because DropAlpha locks FMutex itself and needs the GIL for
    // its warning.
    if (Op.Resamples) DropAlpha(glarion::MethodName(Op));
}

}  // namespace pyglarion

namespace pybind11::detail {

// An object made with __new__ alone passes the type check but has no holder, so it is stopped here
// with a clear message before any method gets it. Objects of other types go on to the base caster.
bool type_caster<pyglarion::TImage>::load(handle Src, bool Convert) {
    if (typeinfo && Src && PyObject_TypeCheck(Src.ptr(), typeinfo->type)) {
        auto* inst = reinterpret_cast<instance*>(Src.ptr());
        if (!inst->get_value_and_holder(typeinfo).holder_constructed())
            throw type_error("the glarion.Image was never initialised: make one with Image(array) or Image.open()");
    }
    return type_caster_base<pyglarion::TImage>::load(Src, Convert);
}

}  // namespace pybind11::detail
