#pragma once
// Debug files.  The code writes its diagnostic files to fixed paths such as
// "c:/tmp/SurfaceNet.log".  On this platform such a path is redirected into the
// folder named by VELMORA_DEBUG_DIR, keeping the file name; when the variable is
// unset (or names a folder that does not exist) the output is dropped, just as a
// missing "c:/tmp" folder drops it on the original system.

#include <cstdio>
#include <fstream>
#include <string>

namespace Platform {

// True when `path` lies under "c:/tmp/" or "c:/temp/" (either slash, any case).
bool isDebugPath(const std::string &path);

// Where a file meant for `path` goes: for a debug path, "$VELMORA_DEBUG_DIR/<file name>",
// or "" when the output is to be dropped; any other path is returned unchanged.
std::string debugFilePath(const std::string &path);

// fopen through the rule above; null when the output is dropped or cannot be opened.
std::FILE *openDebugFile(const std::string &path, const char *mode);

// Opens `stream` through the rule above; false (stream left closed) when dropped.
bool openDebugStream(std::ofstream &stream, const std::string &path,
                     std::ios_base::openmode mode = std::ios_base::out);

}  // namespace Platform
