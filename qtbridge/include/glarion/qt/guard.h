// No exception may cross Qt's event loop: event handlers that run program
// code wrap it in RunGuarded, which hands anything thrown to one handler
// (the application object installs its error box there).
#pragma once

#include <QString>
#include <exception>
#include <functional>

#pragma GCC visibility push(default)

namespace qtbridge {

// Receives what RunGuarded caught; what it throws in turn goes to the
// default (a warning).
using TExceptionHandler = std::function<void(std::exception_ptr)>;
// Installs Handler (empty: write the message as a warning) and returns the
// previous one.
TExceptionHandler SetControlExceptionHandler(TExceptionHandler Handler);
// Runs Fn, handing anything it throws to the handler.
void RunGuarded(const std::function<void()>& Fn);

// The message of an exception: what() (UTF-8) of a standard exception,
// "Unknown exception." for anything else.
QString ExceptionMessage(std::exception_ptr Error);

}  // namespace qtbridge

#pragma GCC visibility pop
