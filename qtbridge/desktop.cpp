#include <glarion/qt/desktop.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace qtbridge {

namespace {

// The first xdg-open on PATH (the system's default path when PATH is unset)
// that may be run; empty when there is none.
std::string FindOpener() {
    const char* env = std::getenv("PATH");
    std::string dirs = env ? env : "";
    if (!env) {
        dirs.resize(confstr(_CS_PATH, nullptr, 0));
        if (!dirs.empty()) confstr(_CS_PATH, dirs.data(), dirs.size());
        if (!dirs.empty()) dirs.pop_back();  // the terminating NUL
    }
    for (size_t start = 0;;) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// Runs Program with the one argument Argument, both as bytes. A middle
// process starts it and exits at once, so the opener is adopted by init and
// never becomes our zombie; a pipe closed on exec tells whether it started.
// Between fork and exec only async-signal-safe calls are made (this program
// has other threads), so everything is prepared before.
bool SpawnDetached(std::string Program, std::string Argument) {
    char* argv[] = {Program.data(), Argument.data(), nullptr};
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return false;
    const pid_t middle = fork();
    if (middle == 0) {
        close(status[0]);
        const pid_t opener = fork();
        if (opener == 0) execve(argv[0], argv, environ);
        if (opener <= 0) {  // exec or the second fork failed
            const int error = errno;
            if (write(status[1], &error, sizeof error) < 0) _exit(127);
        }
        _exit(0);
    }
    close(status[1]);
    int error = 0;
    ssize_t got = -1;
    if (middle > 0) {
        do got = read(status[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(status[0]);
    return got == 0;
}

bool StartOpener(const std::string& Target) {
    if (Target.find('\0') != std::string::npos) return false;
    const std::string opener = FindOpener();
    return !opener.empty() && SpawnDetached(opener, Target);
}

TShellOpener& Opener() {
    static TShellOpener opener;
    return opener;
}

}  // namespace

void SetClipboardText(const std::string& Text) { QGuiApplication::clipboard()->setText(QString::fromStdString(Text)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

bool ShellOpen(const std::string& Target) { return Opener() ? Opener()(Target) : StartOpener(Target); }

TShellOpener SetShellOpener(TShellOpener Value) {
    std::swap(Opener(), Value);
    return Value;
}

}  // namespace qtbridge
