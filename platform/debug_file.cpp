/*
 * Maps fixed debug paths under c:/tmp or c:/temp to a file in the folder named by
 * VELMORA_DEBUG_DIR, or to an empty path, which both open functions treat as dropped output.
 */
#include "platform/debug_file.h"

#include <cctype>
#include <cstdlib>
#include <sys/stat.h>

namespace Platform {

namespace {

std::string normalised(const std::string &path) {
    std::string s;
    s.reserve(path.size());
    for (char c : path)
        s.push_back(c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return s;
}

bool startsWith(const std::string &s, const char *prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

bool isDebugPath(const std::string &path) {
    const std::string s = normalised(path);
    return startsWith(s, "c:/tmp/") || startsWith(s, "c:/temp/");
}

std::string debugFilePath(const std::string &path) {
    if (!isDebugPath(path))
        return path;
    const char *dir = std::getenv("VELMORA_DEBUG_DIR");
    if (dir == nullptr || *dir == '\0')
        return std::string();
    struct stat st;
    if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    // Only the file name is kept: sub-folders below c:/tmp are flattened.
    std::string name = path;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // A path ending in a slash, such as c:/tmp/, leaves no file name and is dropped.
    if (name.empty() || name == "." || name == "..")
        return std::string();
    std::string result(dir);
    // dir is known to be non-empty here, so back() is defined; c:/tmp/sub/x.log with the variable
    // set to /var/dbg gives /var/dbg/x.log.
    if (result.back() != '/')
        result.push_back('/');
    return result + name;
}

std::FILE *openDebugFile(const std::string &path, const char *mode) {
    const std::string target = debugFilePath(path);
    if (target.empty())
        return nullptr;
    return std::fopen(target.c_str(), mode);
}

bool openDebugStream(std::ofstream &stream, const std::string &path, std::ios_base::openmode mode) {
    const std::string target = debugFilePath(path);
    if (target.empty())
        return false;
    stream.open(target, mode);
    return stream.is_open();
}

}  // namespace Platform
