// Helpers shared by the fuzz targets: the exceptions a target accepts, and
// the checks of the control's state that hold after every operation.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <string>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include "tokens.h"

namespace fuzz {

// Reads the input byte by byte; past its end every byte is 0.
class TReader {
public:
    TReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    template <class T>
    T Value() {
        uint8_t b[sizeof(T)] = {};
        for (auto& x : b) x = Byte();
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    size_t Left() const { return FSize - FPos; }
    const uint8_t* Here() const { return FData + FPos; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Makes a fresh temporary directory the working directory for the rest of
// the process, removed at exit, so that the files a target writes cannot
// meet anything else.
inline std::filesystem::path& WorkDir() {
    static std::filesystem::path dir;
    return dir;
}
inline void EnterWorkDir(const std::string& Target) {
    WorkDir() = std::filesystem::temp_directory_path() /
                ("glarion-" + Target + "-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(WorkDir());
    std::filesystem::current_path(WorkDir());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path(WorkDir().parent_path(), ec);
        std::filesystem::remove_all(WorkDir(), ec);
    });
}

// Stops the run so that the fuzzer records the input as a crash.
[[noreturn]] inline void Fail(const std::string& What) {
    std::fprintf(stderr, "fuzz check failed: %s\n", What.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool Condition, const char* What) {
    if (!Condition) Fail(What);
}

// Runs Fn and swallows the exceptions the system raises by design: the
// component's own, the out-of-memory exception of a size guard, a refused
// token and a file error. Any other exception is a fault. Returns true when
// Fn completed.
template <class F>
bool Guarded(F&& Fn) {
    try {
        Fn();
        return true;
    } catch (const glarion::EGlarion&) {
    } catch (const platform::EOutOfMemory&) {
    } catch (const cli::EUsage&) {
    } catch (const cli::ETool&) {
    } catch (const imagefile::EImageFile&) {
    } catch (const std::exception& e) {
        Fail(std::string("unexpected exception: ") + e.what());
    } catch (...) {
        Fail("unexpected exception of an unknown type");
    }
    return false;
}

// What holds after every operation the caller did not bracket itself: the
// control is out of direct access, and a loaded picture has a header of its
// size and a buffer large enough for it.
inline void CheckControl(const glarion::TGlarion& G) {
    Check(!G.DirectAccess(), "the control was left in direct access");
    const platform::TBitmap& b = *G.Bitmap();
    if (b.Empty()) return;
    const auto& h = G.BitmapInfo().bmiHeader;
    Check(h.biWidth == b.Width() && h.biHeight == b.Height(), "the work buffer's header differs from the bitmap");
    Check(G.Buffer() != nullptr, "a loaded picture without a work buffer");
    Check(G.BufferSize() >= platform::DibStride(h) * h.biHeight, "the work buffer is smaller than the picture");
}

// The pixel bytes of a 24-bit bottom-up buffer with Width x Height pixels
// and the given row stride, without the row padding.
inline std::vector<uint8_t> PixelRows(const uint8_t* Buffer, ptrdiff_t Stride, int32_t Width, int32_t Height) {
    std::vector<uint8_t> rows;
    for (int32_t r = 0; r < Height; ++r)
        rows.insert(rows.end(), Buffer + r * Stride, Buffer + r * Stride + 3 * static_cast<ptrdiff_t>(Width));
    return rows;
}

// A bitmap's pixels as the 24-bit buffer of a control would hold them.
inline std::vector<uint8_t> PixelRows(const platform::TBitmap& Bitmap) {
    glarion::TPixelBlock block;
    int32_t size = 0;
    platform::BITMAPINFO info{};
    glarion::GetDIB24(&Bitmap, block, size, info);
    return PixelRows(block.Data(), platform::DibStride(info.bmiHeader), Bitmap.Width(), Bitmap.Height());
}

// Two controls that ran the same operations hold the same picture: the same
// header, buffer size and direct-access state, and the same pixel bytes.
inline void CheckSameState(const glarion::TGlarion& A, const glarion::TGlarion& B) {
    Check(A.Bitmap()->Empty() == B.Bitmap()->Empty(), "one control lost its picture");
    Check(A.DirectAccess() == B.DirectAccess(), "the direct-access states differ");
    if (A.Bitmap()->Empty()) return;
    Check(std::memcmp(&A.BitmapInfo(), &B.BitmapInfo(), sizeof(platform::BITMAPINFO)) == 0, "the headers differ");
    Check(A.BufferSize() == B.BufferSize(), "the buffer sizes differ");
    const auto& h = A.BitmapInfo().bmiHeader;
    Check(std::memcmp(A.Buffer(), B.Buffer(), static_cast<size_t>(platform::DibStride(h)) * h.biHeight) == 0,
          "the pixels differ between thread counts");
}

}  // namespace fuzz
