/*
 * Opens the mesh writers' text output with 8-digit precision, and closes it reporting whether
 * every write went through.
 */
#include "formats/text_file.h"

bool createTextFile(std::ofstream &out, const char *path)
{
    if (!path)
        return false;
    out.open(path, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    out.precision(8);
    return true;
}

bool closeTextFile(std::ofstream &out)
{
    const bool good = out.good();
    out.close();
    return good && !out.fail();
}
