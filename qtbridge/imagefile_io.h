// The file side of image files: names handled as bytes, descriptors, a Qt
// device that writes to a descriptor, and the messages Qt's plugins print.
#pragma once

#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "temporaries.h"

namespace qtbridge::detail {

// A descriptor closed when the owner goes.
class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd();
    int Get() const { return FFd; }
    int Release() { const int fd = FFd; FFd = -1; return fd; }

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

// Opens Path (bytes as given) for reading; a directory, FIFO or device is
// refused before it is read (a FIFO is never waited on). Raises EImageFile
// naming Path. Size receives the file's length.
TFd OpenForReading(const std::string& Path, int64_t& Size);

// Raises EImageFile when Path exists and is not a regular file (or a link to one).
void RefuseNonRegular(const std::string& Path);

// Reads Fd to its end.
std::vector<uint8_t> ReadAll(int Fd, const std::string& Name);

// Writes all of Data to Fd; false with errno set on failure.
bool WriteAll(int Fd, const void* Data, size_t Size);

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
    std::string FPath, FTarget, FTemp;
    TTemporaryName FName;
    int FFd = -1;
};

// A Qt device that writes through to a descriptor with a buffer of its own,
// keeping errno of the first failure so that the error is the system's text.
// Seekable when the descriptor is a regular file.
class TFdWriter : public QIODevice {
public:
    explicit TFdWriter(int Fd);
    ~TFdWriter() override;
    bool isSequential() const override { return !FSeekable; }
    bool seek(qint64 Pos) override;
    qint64 size() const override;
    bool Flush();
    int Error() const { return FErrno; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    int FFd;
    bool FSeekable;
    int FErrno = 0;
    std::vector<char> FBuffer;
    qint64 FEnd = 0;  // the furthest byte written, for size()
};

// The system's text for an errno value.
std::string SystemError(int Errno);

// While alive on a thread, collects the messages Qt's image plugins and the
// metadata library print on that thread instead of letting them through.
class TMessageCapture {
public:
    TMessageCapture();
    TMessageCapture(const TMessageCapture&) = delete;
    TMessageCapture& operator=(const TMessageCapture&) = delete;
    ~TMessageCapture();
    const std::vector<std::string>& Messages() const;
    // True when a message says the data ended early.
    bool SaysTruncated() const;

private:
    bool FOuter;
};

// Adds a message to the capture active on this thread, if any; false when
// none is active.
bool CaptureMessage(const std::string& Message);

}  // namespace qtbridge::detail
