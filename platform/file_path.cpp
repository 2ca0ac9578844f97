/*
 * Splits and joins paths on '/' only: folderOf("a/b/c") gives "a/b", folderOf("/x") gives "/", and
 * inFolder("/", "x") gives "/x".
 */
#include "platform/file_path.h"

#include <sys/stat.h>

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string &path)
{
    struct stat status;
    // An empty path is refused before stat is called.
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string inFolder(const std::string &folder, const std::string &name)
{
    return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
}
