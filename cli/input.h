// Standard input read by the tool itself when it is a pipe, a terminal or a
// socket: bounded in length and in time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "report.h"

namespace cli {

// The longest input a picture of at most MaxPixels pixels is read from:
// 32 bytes a pixel (four channels of 64 bits) and 64 MiB for what a file
// holds beside its pixels, at most 2^31 - 1 bytes.
int64_t InputLimit(int64_t MaxPixels);

// Bytes read whole, in one block of the C heap: growing it moves pages
// rather than copying them, and nothing is filled before it is read.
struct TInputBytes {
    std::unique_ptr<uint8_t, decltype(&std::free)> Data{nullptr, &std::free};
    size_t Size = 0;
};

// Reads Fd to its end. Stops with EImageFile naming Name as soon as more
// than Limit bytes have come ("the file is too large"), and with ETimeLimit
// as soon as the deadline passes while it waits for data.
TInputBytes ReadInput(int Fd, int64_t Limit, const TDeadline& Deadline, const std::string& Name);

}  // namespace cli
