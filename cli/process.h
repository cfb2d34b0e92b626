// What the glarion program sets up for its process before it runs: the
// standard descriptors and the signals that end it.
#pragma once

namespace cli {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the tool opens can take its number (a picture written where
// messages go). Each is opened for the other direction: reading a closed
// standard input or writing a closed standard output still fails, as it
// would have.
void OccupyStandardDescriptors();

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE the temporary files of the writers
// are removed, then the signal is raised again with its default action, so
// the process ends as the signal would have ended it. A signal ignored when
// the program started stays ignored.
void RemoveTemporariesOnSignals();

// Large blocks (pictures and their scratch buffers) are mapped when made
// and unmapped when freed, so that what a finished picture held goes back
// to the system rather than staying in its thread's heap: a batch's memory
// budget counts on it.
void ReturnLargeBlocks();

}  // namespace cli
