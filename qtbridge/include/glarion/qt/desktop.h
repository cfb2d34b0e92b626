// Desktop services: the system clipboard's plain text and opening a document
// or address with the desktop's default handler.
#pragma once

#include <string>

#pragma GCC visibility push(default)

namespace qtbridge {

// Replaces the clipboard's contents with Text (UTF-8) as plain text.
void SetClipboardText(const std::string& Text);
std::string ClipboardText();

// Hands Target to the desktop's default handler for it and returns without
// waiting; no shell is involved. Target is read as a user would type it:
// surrounding blanks are dropped, a bare address gets http, an absolute path
// is a local file. Returns false when the target is no valid address or no
// handler took it.
bool ShellOpen(const std::string& Target);

}  // namespace qtbridge

#pragma GCC visibility pop
