#pragma once
// The size of a file, which the mesh readers use to recognise a file's layout.

#include <cstdint>

// Size of the file in bytes: -1 when it cannot be opened, 0 when moving to its end fails. The
// answer is 64 bits wide, so files beyond 2 GB are measured correctly.
std::int64_t fileSize(const char *path);
