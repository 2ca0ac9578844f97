/*
 * Measures a file by opening it in binary mode and reading the offset of its end.
 */
#include "platform/file_size.h"

#include <fstream>

std::int64_t fileSize(const char *path)
{
    if (!path)
        return -1;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return -1;
    in.seekg(0, std::ios::end);
    if (!in)
        return 0;
    const std::streamoff end = in.tellg();
    if (end < 0)
        return 0;
    return static_cast<std::int64_t>(end);
}
