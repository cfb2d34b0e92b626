// The check SetStepCheck installs, as the codecs make it.
#pragma once

#include <exception>

namespace imagefile::detail {

// Makes the check; what it throws passes to the caller.
void CheckStep();

// For a codec library's callback, whose C frames nothing may be thrown
// through: makes the check, keeping what it throws in Stop, and is true when
// the work must stop (the caller rethrows Stop once the library returned).
bool StepStopped(std::exception_ptr& Stop) noexcept;

}  // namespace imagefile::detail
