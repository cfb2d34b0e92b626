// The file side of image files: names handled as bytes, descriptors,
// mappings, the one buffered writer, the file replaced only when complete,
// and the messages the codec libraries print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glarion/imagefile/handler.h>

#include "temporaries.h"

namespace imagefile::detail {

// A descriptor closed when the owner goes.
class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd();
    int Get() const { return FFd; }
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

// A read-only view of a whole regular file, unmapped when the owner goes.
class TMapping {
public:
    TMapping(int Fd, size_t Size);
    TMapping(const TMapping&) = delete;
    TMapping& operator=(const TMapping&) = delete;
    ~TMapping();
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // Gives back the memory of pages wholly inside [Data, Data + Size) of a
    // mapping; they are read again from the file if touched.
    static void Release(const uint8_t* Data, size_t Size);

private:
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
};

// The system's text for an errno value.
std::string SystemError(int Errno);
// Raises EImageFile naming Name with the system's text for Errno.
[[noreturn]] void ThrowSystem(const std::string& Name, int Errno);

// Opens Path (bytes as given) for reading; a directory, FIFO or device is
// refused before it is read (a FIFO is never waited on). Size receives the
// file's length.
TFd OpenForReading(const std::string& Path, int64_t& Size);

// Raises EImageFile when Path exists and is not a regular file (or a link to one).
void RefuseNonRegular(const std::string& Path);

// Reads Fd to its end.
std::vector<uint8_t> ReadAll(int Fd, const std::string& Name);

// The one buffered writer: to a descriptor (flushed in blocks of 256 KiB) or,
// with Fd -1, into memory (Bytes()).
class TBufferedWriter : public TWriter {
public:
    TBufferedWriter(int Fd, std::string Name);
    void Write(const void* Data, size_t Size) override;
    // Writes out what is buffered; raises on failure.
    void Flush();
    std::vector<uint8_t>& Bytes() { return FBuffer; }

private:
    int FFd;
    std::string FName;
    std::vector<uint8_t> FBuffer;
};

// A writer into memory for encoders whose file is finished afterwards (the
// metadata library adds its blocks to the whole file).
class TMemoryWriter : public TWriter {
public:
    void Write(const void* Data, size_t Size) override;
    std::vector<uint8_t> Bytes;
};

// A file written beside its target under a temporary name, renamed over the
// target by Commit and removed otherwise. An existing target that is not a
// regular file is refused; a symbolic link is followed, so the file it names
// is replaced and the link kept.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& Path);
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    ~TAtomicFile();
    int Fd() const { return FFd; }
    void Commit();

private:
    void Fail(int Errno);
    std::string FPath, FTarget, FTemp;
    TTemporaryName FClaim;
    int FFd = -1;
};

// While alive on a thread, collects the messages the codec and metadata
// libraries print on that thread instead of letting them through.
class TMessageCapture {
public:
    TMessageCapture();
    TMessageCapture(const TMessageCapture&) = delete;
    TMessageCapture& operator=(const TMessageCapture&) = delete;
    ~TMessageCapture();
    const std::vector<std::string>& Messages() const;

private:
    bool FOuter;
};

// Adds a message to the capture active on this thread, if any; false when
// none is active.
bool CaptureMessage(const std::string& Message);

}  // namespace imagefile::detail
