// The temporary files the writers keep beside their targets until they
// rename them, and their removal when the process ends on a signal.
#pragma once

#pragma GCC visibility push(default)

namespace imagefile {

// Removes every temporary file a writer of this process has open, after
// waiting briefly for writers that are creating one, and makes writers that
// start afterwards fail. Async-signal-safe: meant for a handler of the
// signals that end the process, which then re-raises the signal.
void RemoveTemporaryFiles() noexcept;

}  // namespace imagefile

#pragma GCC visibility pop
