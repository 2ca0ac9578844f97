#pragma once
// Small output operations around the geometry objects: one object's text record to
// a file, and the operating system's last error as a text or a message box.  The
// control-net dump and the "bs3_face" export are members of NurbsSurf.

#include <memory>

class CGeoObject;

// The object's record (its `write`) and one line end, appended or into a new (or
// emptied) file.  False for a null path or object and for a file that cannot be
// opened or written.
bool writeObjectToFile(const char *path, CGeoObject *object, bool append);

// The system's text for an error code (an errno value) in a message box with the
// caption "Error"; nothing for 0.
void showSystemError(int code);
// showSystemError for the calling thread's last error (errno).
void showLastError();
// The system's text for the calling thread's last error (errno); null when it is 0.
std::unique_ptr<char[]> lastErrorText();
