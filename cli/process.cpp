#include "process.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <glarion/imagefile/temporaries.h>

namespace cli {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void OnEndingSignal(int Signal) {
    imagefile::RemoveTemporaryFiles();
    // SA_RESETHAND put the default action back; the signal stays blocked
    // until the handler returns, and then ends the process.
    ::raise(Signal);
}

}  // namespace

void OccupyStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        // The lowest free number is taken: fd itself, since those below it are open.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    for (const int s : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

void ReturnLargeBlocks() {
    // A fixed threshold also stops glibc from raising it after each large
    // block is freed, which is what keeps freed pictures in the heap.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace cli
