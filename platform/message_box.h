#pragma once
// Message boxes.  The program has no dialog of its own here: a message box is
// written as one line on the standard output and answered at once, OK for an
// OK box and No for a Yes/No question (the answer that changes nothing).  A
// program with a window, or a test, installs a handler that shows the box or
// records it and gives the answer.

#include <functional>

namespace Platform {

// Button sets and icons (combined by or).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONINFORMATION = 0x40;

// Answers.
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

typedef std::function<int(const char *text, const char *caption, unsigned type)> MessageBoxHandler;

// Shows the box through the installed handler and returns its answer; without
// a handler prints `text` and a line end on the standard output and answers
// IDOK, or IDNO when the box asks Yes/No.  A null text counts as "".
int messageBox(const char *text, const char *caption = nullptr, unsigned type = MB_OK);

// Installs a handler (an empty one restores the line on the standard output)
// and returns the one installed before.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace Platform
