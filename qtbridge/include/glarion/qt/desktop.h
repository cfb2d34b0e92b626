// Desktop services: the system clipboard's plain text and opening a document
// or address with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

#pragma GCC visibility push(default)

namespace qtbridge {

// Replaces the clipboard's contents with Text (UTF-8) as plain text.
void SetClipboardText(const std::string& Text);
// The clipboard's plain text as UTF-8; empty when it holds none.
std::string ClipboardText();

// Hands Target, byte for byte as given (not trimmed, not decoded, not read
// as an address), to the desktop's opener: xdg-open from PATH with Target as
// its single argument, started detached and without a shell, so that the
// call returns at once and the finished opener leaves no zombie behind.
// Returns false when the opener could not be started, or when Target holds a
// NUL byte, which no argument can; what the opener makes of Target is not
// examined. A target that begins with "-" reaches xdg-open unchanged too,
// which takes it for an option and refuses it.
bool ShellOpen(const std::string& Target);

// Replaces the opener that ShellOpen calls (tests use it to catch targets);
// an empty function restores xdg-open. Returns the previous opener.
using TShellOpener = std::function<bool(const std::string& Target)>;
TShellOpener SetShellOpener(TShellOpener Opener);

}  // namespace qtbridge

#pragma GCC visibility pop
