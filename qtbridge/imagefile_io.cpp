/*
 * Moves image bytes between POSIX descriptors and memory, and reports failures to open, read or
 * commit as EImageFile with the system's text. Reading starts with OpenForReading, whose
 * descriptor can be mapped by TMapping or drained by ReadAll. Writing goes to a TAtomicFile's
 * temporary name; if a TFdWriter is put on that descriptor, it must be flushed before Commit
 * closes it. Separately, handlers installed once for the process route messages from Qt and
 * libtiff to a per-thread list, which fills only while a TMessageCapture is alive on that thread.
 */
#include "imagefile_io.h"

#include <QtGlobal>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include <glarion/qt/imagefile.h>

namespace qtbridge::detail {

TFd::~TFd() {
    if (FFd >= 0) ::close(FFd);
}

// mmap refuses a length of zero, so an empty file leaves Data null and Size 0. A failed mapping
// looks the same, so callers must check the length before touching Data.
TMapping::TMapping(int Fd, size_t Size) {
    if (Size == 0) return;
    void* p = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (p == MAP_FAILED) return;
    FData = static_cast<const uint8_t*>(p);
    FSize = Size;
}

// The start is rounded up and the end down, so that pages shared with bytes outside the range
// stay. With 4,096-byte pages, 10,000 bytes at address 4,196 give from 8,192 and to 12,288, which
// is one page; a range smaller than a page gives nothing.
void TMapping::Release(const uint8_t* Data, size_t Size) {
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(Data) + page - 1) / page * page, to = (uintptr_t(Data) + Size) / page * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

TMapping::~TMapping() {
    if (FData != nullptr) ::munmap(const_cast<uint8_t*>(FData), FSize);
}

std::string SystemError(int Errno) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in buffer.
    return ::strerror_r(Errno, buffer, sizeof buffer);
}

namespace {

std::string FileTypeReason(mode_t Mode) {
    return S_ISDIR(Mode) ? "is a directory" : "is not a regular file";
}

}  // namespace

TFd OpenForReading(const std::string& Path, int64_t& Size) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer before it is refused.
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int e = errno;
        throw EImageFile(Path, e == ENOENT ? "no such file" : SystemError(e));
    }
    struct stat st {};
    // The type is checked on the open descriptor, so the file checked is the file later read, even
    // if Path is renamed meanwhile.
    if (::fstat(fd.Get(), &st) != 0) throw EImageFile(Path, SystemError(errno));
    if (!S_ISREG(st.st_mode)) throw EImageFile(Path, FileTypeReason(st.st_mode));
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    Size = st.st_size;
    // Release hands the number on; otherwise the destructor of fd would close the descriptor the
    // caller receives.
    return TFd(fd.Release());
}

void RefuseNonRegular(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw EImageFile(Path, FileTypeReason(st.st_mode));
}

std::vector<uint8_t> ReadAll(int Fd, const std::string& Name) {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    for (;;) {
        // Starts at 1 MiB and doubles once less than 64 KiB is free, so read never gets a
        // zero-length buffer, whose result of 0 would look like the end of the file.
        if (bytes.size() - used < 65536) bytes.resize(std::max<size_t>(bytes.size() * 2, 1 << 20));
        const ssize_t n = ::read(Fd, bytes.data() + used, bytes.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EImageFile(Name, SystemError(errno));
        }
        used += size_t(n);
    }
    bytes.resize(used);
    bytes.shrink_to_fit();
    return bytes;
}

bool WriteAll(int Fd, const void* Data, size_t Size) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
        // write may take only part of the data, so the loop goes on from the first byte not yet
        // taken.
        const ssize_t n = ::write(Fd, p, Size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        Size -= size_t(n);
    }
    return true;
}

TAtomicFile::TAtomicFile(const std::string& Path) : FPath(Path), FTarget(Path) {
    namespace fs = std::filesystem;
    struct stat st {};
    mode_t mode = 0666;
    bool exists = false;
    if (::stat(Path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw EImageFile(Path, FileTypeReason(st.st_mode));
        exists = true;
        mode = st.st_mode & 07777;
        struct stat lst {};
        if (::lstat(Path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            std::error_code ec;
            const fs::path real = fs::canonical(fs::path(Path), ec);
            if (!ec) FTarget = real.native();
        }
    }
    // The temporary name sits in the target's folder so that the rename
    // stays on one file system; it begins with a dot and names its use.
    const fs::path target(FTarget);
    const std::string dir = target.has_parent_path() ? target.parent_path().native() + "/" : std::string();
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%08x%04x", random(), counter++ & 0xFFFFu);
        FTemp = dir + ".glarion-" + suffix + ".tmp";
        // Claimed before it exists, so that a signal that ends the process
        // while the file is written removes it.
        if (!FName.Claim(FTemp)) throw EImageFile(Path, "the program is ending");
        // O_EXCL fails with EEXIST on a name already taken, and the loop then draws another, up to
        // 100 times. A new file gets 0666 less the umask; a replacement starts at 0600 until
        // fchmod below applies the old mode.
        FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : mode);
        // Created may change errno, which the test below and the final error still need.
        const int e = errno;
        FName.Created();
        errno = e;
        if (FFd >= 0 || errno != EEXIST) break;
    }
    if (FFd < 0) throw EImageFile(Path, SystemError(errno));
    // fchmod is not subject to the umask, so the old file's permissions are not narrowed by it.
    if (exists) ::fchmod(FFd, mode);
}

TAtomicFile::~TAtomicFile() {
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
    FName.Release();
}

void TAtomicFile::Commit() {
    const auto fail = [&](int e) {
        ::close(FFd);
        FFd = -1;
        ::unlink(FTemp.c_str());
        throw EImageFile(FPath, SystemError(e));
    };
    // Data reaches the disk before the name points at it: a crash leaves the
    // old file or the new one, never an empty one.
    if (::fsync(FFd) != 0 && errno != EINVAL) fail(errno);
    // close can report a write error held back until now. On Linux the descriptor is gone even so,
    // and -1 keeps the destructor from closing it again.
    if (::close(FFd) != 0) {
        const int e = errno;
        FFd = -1;
        ::unlink(FTemp.c_str());
        throw EImageFile(FPath, SystemError(e));
    }
    FFd = -1;
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int e = errno;
        ::unlink(FTemp.c_str());
        throw EImageFile(FPath, SystemError(e));
    }
    FName.Release();
}

TFdWriter::TFdWriter(int Fd) : FFd(Fd) {
    struct stat st {};
    // Seeking also needs a start at offset 0, because QIODevice counts positions from 0 and seek
    // passes them to lseek unchanged.
    FSeekable = ::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(Fd, 0, SEEK_CUR) == 0;
    FBuffer.reserve(1 << 18);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TFdWriter::~TFdWriter() { Flush(); }

bool TFdWriter::Flush() {
    if (FBuffer.empty() || FErrno != 0) return FErrno == 0;
    if (!WriteAll(FFd, FBuffer.data(), FBuffer.size())) FErrno = errno;
    FBuffer.clear();
    return FErrno == 0;
}

qint64 TFdWriter::writeData(const char* Data, qint64 Size) {
    if (FErrno != 0) return -1;
    // Buffered bytes go out first to keep the order. A block as large as the buffer then skips it:
    // with a capacity of 262,144, a write of 300,000 bytes goes straight to the descriptor, while
    // one of 1,000 is stored.
    if (FBuffer.size() + size_t(Size) > FBuffer.capacity()) {
        if (!Flush()) return -1;
        if (size_t(Size) >= FBuffer.capacity()) {
            if (!WriteAll(FFd, Data, size_t(Size))) {
                FErrno = errno;
                return -1;
            }
            FEnd = std::max(FEnd, pos() + Size);
            return Size;
        }
    }
    FBuffer.insert(FBuffer.end(), Data, Data + Size);
    FEnd = std::max(FEnd, pos() + Size);
    return Size;
}

bool TFdWriter::seek(qint64 Pos) {
    // The buffered bytes belong at the old offset, so they are written before lseek moves it.
    if (!FSeekable || !Flush() || ::lseek(FFd, Pos, SEEK_SET) != Pos) return false;
    return QIODevice::seek(Pos);
}

qint64 TFdWriter::size() const { return FEnd; }

namespace {

struct TCapture {
    int Depth = 0;
    std::vector<std::string> Messages;
};
thread_local TCapture gCapture;

QtMessageHandler gPrevious = nullptr;

// libtiff, under Qt's TIFF plugin, prints its own errors and warnings on
// standard error unless given a handler.
void TiffHandler(const char* Module, const char* Format, va_list Args) {
    char text[512];
    std::vsnprintf(text, sizeof text, Format, Args);
    // Qt opens every TIFF under the name "foo"; the name helps nobody.
    std::string message = text;
    if (message.rfind("foo: ", 0) == 0) message.erase(0, 5);
    const std::string module = Module != nullptr ? Module : "";
    CaptureMessage(module.empty() ? message : module + ": " + message);
}

void ImageMessageHandler(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (CaptureMessage(Message.toStdString())) return;
    if (gPrevious != nullptr) {
        gPrevious(Type, Context, Message);
    } else {
        const QByteArray text = qFormatLogMessage(Type, Context, Message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
    }
}

}  // namespace

bool CaptureMessage(const std::string& Message) {
    if (gCapture.Depth == 0) return false;
    // Messages past the sixteenth are dropped but still count as taken, so they do not reach
    // standard error.
    if (gCapture.Messages.size() < 16) gCapture.Messages.push_back(Message);
    return true;
}

// Nested captures on a thread share one list: only the outermost clears it, so an inner one also
// sees what came before it.
TMessageCapture::TMessageCapture() : FOuter(gCapture.Depth == 0) {
    InstallImageMessageHandler();
    if (FOuter) gCapture.Messages.clear();
    ++gCapture.Depth;
}

TMessageCapture::~TMessageCapture() { --gCapture.Depth; }

const std::vector<std::string>& TMessageCapture::Messages() const { return gCapture.Messages; }

bool TMessageCapture::SaysTruncated() const {
    for (const auto& m : gCapture.Messages) {
        std::string lower = m;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("premature end") != std::string::npos || lower.find("read error") != std::string::npos ||
            lower.find("truncated") != std::string::npos || lower.find("not enough image data") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace qtbridge::detail

namespace qtbridge {

void InstallImageMessageHandler() {
    static std::once_flag once;
    // A second installation would return ImageMessageHandler itself as the previous handler, and
    // an uncaptured message would then call it without end.
    std::call_once(once, [] {
        detail::gPrevious = qInstallMessageHandler(detail::ImageMessageHandler);
        TIFFSetErrorHandler(detail::TiffHandler);
        TIFFSetWarningHandler(detail::TiffHandler);
    });
}

}  // namespace qtbridge
