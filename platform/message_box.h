#pragma once
// Message boxes.  The program has no dialog of its own here: a message box is
// written as one line on the standard output and answered at once, OK for an
// OK box, No for a Yes/No question and Cancel for a Yes/No/Cancel one (the
// answer that changes nothing).  A program with a window, or a test, installs
// a handler that shows the box or records it and gives the answer.

#include <functional>

namespace Platform {

// Button sets, icons and the default button (combined by or).  The default button is the one
// Enter presses: the first unless MB_DEFBUTTON2 or MB_DEFBUTTON3 names another.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The answer of a box that is put away without a button (Escape, its window closed, or no one
// there to answer): the one that changes nothing, Cancel of a Yes/No/Cancel box, No of a Yes/No
// question, OK of a message.
int dismissedAnswer(unsigned type);

typedef std::function<int(const char *text, const char *caption, unsigned type)> MessageBoxHandler;

// Shows the box through the installed handler and returns its answer; without
// a handler prints `text` and a line end on the standard output and answers
// dismissedAnswer(type).  A null text counts as "".
int messageBox(const char *text, const char *caption = nullptr, unsigned type = MB_OK);

// Installs a handler (an empty one restores the line on the standard output)
// and returns the one installed before.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace Platform
