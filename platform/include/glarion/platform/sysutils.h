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
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}  // an exception with the message Msg
    const char* what() const noexcept override { return FMessage.c_str(); }  // the message, as for Message
    const std::string& Message() const { return FMessage; }  // the message, as raised

private:
    std::string FMessage;
};

// Raised by StrToInt and StrToFloat for a text that is not a number of their
// kind; the message quotes the text.
class EConvertError : public Exception {
    using Exception::Exception;
};

// Raised when memory for a picture or a buffer cannot be had, or a size would
// not fit the 32-bit fields that describe it.
class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory.") {}  // with the message "Out of memory."
};

// Raised for a floating-point value that an operation cannot use, such as one
// too large to round to a 32-bit integer.
class EInvalidOp : public Exception {
public:
    // With the message "Invalid floating point operation."
    EInvalidOp() : Exception("Invalid floating point operation.") {}
};

// Whole text as a decimal 32-bit integer, or a hexadecimal one after "$" or
// "0x" (up to 32 bits, so "$FFFFFFFF" is -1), with an optional sign and
// leading spaces (no other blanks); otherwise EConvertError
// "'S' is not a valid integer value".
int32_t StrToInt(const std::string& S);

// Whole text as a floating-point number (a full stop as decimal separator,
// optional exponent), characters with codes up to 32 around it allowed; a
// value too small for a double gives 0. Otherwise, a value too large
// included, EConvertError "'S' is not a valid floating point value".
double StrToFloat(const std::string& S);

// Value in decimal, a minus sign before negative numbers.
std::string IntToStr(int64_t Value);

// General format with 15 significant digits, no trailing zeros: fixed
// notation for decimal exponents -5 to 14, scientific otherwise ("0.5",
// "0.117647058823529", "0.00001", "1E-6", "1E15"); "NAN", "INF" and "-INF"
// for the values that are not finite.
std::string FloatToStr(double Value);

// Removes leading and trailing characters with codes up to 32.
std::string Trim(const std::string& S);

}  // namespace platform

#pragma GCC visibility pop
