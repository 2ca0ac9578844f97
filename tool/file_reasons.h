#pragma once
// Why a file the user named in a chooser could not be read or written, in the words of the tool
// window's boxes.  The boxes keep their own first line and name the file below it.

#include <string>

// Why the file cannot be read as a file of the kind ("grid", "mesh"): "no such file", "no such
// folder", "no permission", "a folder, not a <kind> file", or, for a file that opens, "not a
// <kind> file".
std::string unreadableReason(const std::string &path, const std::string &kind);

// Why the file could not be written: "no such folder", "no permission", "a folder, not a file";
// otherwise the system's words for `error` (an errno of the write, 0 when none), "not written"
// without one.
std::string unwritableReason(const std::string &path, int error);

// A box's text naming the file: the text, then "<path>: <reason>" on a line of its own.
std::string failureText(const std::string &text, const std::string &path, const std::string &reason);
