/*
 * Wraps the POSIX calls that load and save picture files, turning failures into EImageFile.
 * OpenForReading gives a checked descriptor and a length that suit TMapping, while ReadAll takes
 * input of unknown length. For output, TBufferedWriter must be flushed before TAtomicFile::Commit,
 * because its destructor writes nothing and the rename would put a short file in place.
 * Separately, each thread keeps its own list of captured messages.
 */
#include "io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace imagefile::detail {

namespace {

constexpr size_t kWriteBlock = size_t(1) << 18;

std::string FileTypeReason(mode_t Mode) { return S_ISDIR(Mode) ? "is a directory" : "is not a regular file"; }

// Loops because write may take only part of the bytes, or be interrupted before taking any. On
// false, errno still holds the cause, so callers must read it before another call changes it.
bool WriteAll(int Fd, const void* Data, size_t Size) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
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

}  // namespace

TFd::~TFd() {
    if (FFd >= 0) ::close(FFd);
}

TMapping::TMapping(int Fd, size_t Size) {
    // mmap refuses a zero length. Here and when mapping fails, Data() stays null and Size() 0
    // without an exception, so the caller has to test for it.
    if (Size == 0) return;
    void* p = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (p == MAP_FAILED) return;
    FData = static_cast<const uint8_t*>(p);
    FSize = Size;
}

void TMapping::Release(const uint8_t* Data, size_t Size) {
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    // The start rounds up and the end down, so a page shared with bytes outside the range is kept.
    // With 4096-byte pages, address 4196 and size 10000 give 8192 to 12288, one page.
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

void ThrowSystem(const std::string& Name, int Errno) { throw EImageFile(Name, SystemError(Errno), Errno); }

TFd OpenForReading(const std::string& Path, int64_t& Size) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer before it is refused.
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        const int e = errno;
        throw EImageFile(Path, e == ENOENT ? "no such file" : SystemError(e), e);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) ThrowSystem(Path, errno);
    if (!S_ISREG(st.st_mode)) throw EImageFile(Path, FileTypeReason(st.st_mode));
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    Size = st.st_size;
    // TFd can be neither copied nor moved, so the descriptor passes to a new owner built directly
    // in the return value.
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
        // Keeps at least 64 KiB free for each read: the buffer starts at 1 MiB and doubles to 2
        // MiB once more than 983,040 bytes are used.
        if (bytes.size() - used < 65536) bytes.resize(std::max<size_t>(bytes.size() * 2, 1 << 20));
        const ssize_t n = ::read(Fd, bytes.data() + used, bytes.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowSystem(Name, errno);
        }
        used += size_t(n);
    }
    bytes.resize(used);
    bytes.shrink_to_fit();
    return bytes;
}

TBufferedWriter::TBufferedWriter(int Fd, std::string Name) : FFd(Fd), FName(std::move(Name)) {
    if (FFd >= 0) FBuffer.reserve(kWriteBlock);
}

void TBufferedWriter::Write(const void* Data, size_t Size) {
    const auto* p = static_cast<const uint8_t*>(Data);
    // Older bytes go out first to keep the order; then a piece of 256 KiB or more bypasses the
    // buffer and a smaller one starts it afresh. With Fd -1 the buffer simply grows to hold
    // everything.
    if (FFd >= 0 && FBuffer.size() + Size > kWriteBlock) {
        Flush();
        if (Size >= kWriteBlock) {
            if (!WriteAll(FFd, p, Size)) ThrowSystem(FName, errno);
            return;
        }
    }
    FBuffer.insert(FBuffer.end(), p, p + Size);
}

void TBufferedWriter::Flush() {
    if (FFd < 0 || FBuffer.empty()) return;
    const bool ok = WriteAll(FFd, FBuffer.data(), FBuffer.size());
    const int e = errno;
    FBuffer.clear();
    if (!ok) ThrowSystem(FName, e);
}

void TMemoryWriter::Write(const void* Data, size_t Size) {
    const auto* p = static_cast<const uint8_t*>(Data);
    Bytes.insert(Bytes.end(), p, p + Size);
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
        if (!FClaim.Claim(FTemp)) throw EImageFile(Path, "the program is ending");
        // O_EXCL makes a taken name fail with EEXIST, and the loop tries another. A replacement
        // starts as 0600 and receives the old file's mode through fchmod, which ignores the umask;
        // a new file gets 0666 less the umask.
        FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : mode);
        const int e = errno;
        FClaim.Created();
        errno = e;
        if (FFd >= 0 || errno != EEXIST) break;
    }
    if (FFd < 0) ThrowSystem(Path, errno);
    if (exists) ::fchmod(FFd, mode);
}

TAtomicFile::~TAtomicFile() {
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
    FClaim.Release();
}

void TAtomicFile::Fail(int Errno) {
    if (FFd >= 0) ::close(FFd);
    // Keeps the destructor from closing and unlinking a second time.
    FFd = -1;
    ::unlink(FTemp.c_str());
    ThrowSystem(FPath, Errno);
}

void TAtomicFile::Commit() {
    // Data reaches the disk before the name points at it: a crash leaves the
    // old file or the new one, never an empty one.
    if (::fsync(FFd) != 0 && errno != EINVAL) Fail(errno);
    // close can report a delayed write error, so it is checked before the rename. FFd is reset
    // either way, since the number may soon belong to another file.
    const int closed = ::close(FFd);
    FFd = -1;
    if (closed != 0) Fail(errno);
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) Fail(errno);
    FClaim.Release();
}

namespace {

struct TCapture {
    int Depth = 0;
    std::vector<std::string> Messages;
};
thread_local TCapture gCapture;

}  // namespace

bool CaptureMessage(const std::string& Message) {
    if (gCapture.Depth == 0) return false;
    // Past 16 messages the text is dropped, yet the result is still true, so the message counts as
    // captured.
    if (gCapture.Messages.size() < 16) gCapture.Messages.push_back(Message);
    return true;
}

TMessageCapture::TMessageCapture() : FOuter(gCapture.Depth == 0) {
    // Only the outermost capture clears the list; a nested one adds to it and also sees the
    // earlier messages.
    if (FOuter) gCapture.Messages.clear();
    ++gCapture.Depth;
}

TMessageCapture::~TMessageCapture() { --gCapture.Depth; }

const std::vector<std::string>& TMessageCapture::Messages() const { return gCapture.Messages; }

}  // namespace imagefile::detail
