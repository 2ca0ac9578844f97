/*
 * Turns a failed read or write of a chosen file into a short reason, testing folder, kind and
 * permission in order; failureText sets the reason below the box's own text.
 */
#include "tool/file_reasons.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_path.h"

namespace {

// The reason for an errno of opening or looking up the path.
std::string lookupReason(const std::string &path, int error)
{
    switch (error) {
    case ENOENT:
        // A missing path is a missing file only when its folder exists: for /a/b/x.grid with /a/b
        // present this gives "no such file".
        return isFolder(folderOf(path)) ? "no such file" : "no such folder";
    case ENOTDIR:
        return "no such folder";
    case EACCES:
    case EPERM:
        return "no permission";
    default:
        return std::strerror(error);
    }
}

}  // namespace

std::string unreadableReason(const std::string &path, const std::string &kind)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return lookupReason(path, errno);
    if (S_ISDIR(status.st_mode))
        return "a folder, not a " + kind + " file";
    // If the file opens for reading, only its contents can have failed.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return lookupReason(path, errno);
    close(fd);
    return "not a " + kind + " file";
}

std::string unwritableReason(const std::string &path, int error)
{
    const std::string folder = folderOf(path);
    if (!isFolder(folder))
        return "no such folder";
    if (isFolder(path))
        return "a folder, not a file";
    // Creating or replacing an entry needs write and search rights on the folder; an existing file
    // also needs its own write right.
    if (access(folder.c_str(), W_OK | X_OK) != 0 || (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0))
        return "no permission";
    if (error != 0)
        return lookupReason(path, error);
    return "not written";
}

std::string failureText(const std::string &text, const std::string &path, const std::string &reason)
{
    return text + "\n" + path + ": " + reason;
}
