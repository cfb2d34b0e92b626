// Exceptions and text conversions of the platform layer.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

// Base of every exception the system raises; carries one message.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

class EConvertError : public Exception {
    using Exception::Exception;
};

// Raised when memory for a picture or a buffer cannot be had, or a size would
// not fit the 32-bit fields that describe it.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory.") {}
};

class EInvalidOp : public Exception {
public:
    EInvalidOp() : Exception("Invalid floating point operation.") {}
};

// Whole text as a decimal (or $-prefixed hexadecimal) 32-bit integer, blanks
// around it allowed; otherwise EConvertError "'S' is not a valid integer value".
int32_t StrToInt(const std::string& S);

// Whole text as a floating-point number (a full stop as decimal separator,
// optional exponent), blanks around it allowed; otherwise EConvertError
// "'S' is not a valid floating point value".
double StrToFloat(const std::string& S);

std::string IntToStr(int64_t Value);

// General format with 15 significant digits: the shortest of fixed and
// scientific notation, no trailing zeros ("0.5", "0.117647058823529", "1E-5").
std::string FloatToStr(double Value);

// Removes leading and trailing characters with codes up to 32.
std::string Trim(const std::string& S);

}  // namespace platform

#pragma GCC visibility pop
