#pragma once
// Debug files in tests: a guard that sets VELMORA_DEBUG_DIR for one scope (or unsets it) and
// restores the previous state, and a scratch folder of this process to point it at, which goes
// with everything in it at the end of its scope.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace debugdir {

class DebugDirGuard {
public:
    explicit DebugDirGuard(const char *value)
    {
        const char *old = std::getenv("VELMORA_DEBUG_DIR");
        hadOld = old != nullptr;
        if (old)
            saved = old;
        if (value)
            setenv("VELMORA_DEBUG_DIR", value, 1);
        else
            unsetenv("VELMORA_DEBUG_DIR");
    }
    ~DebugDirGuard()
    {
        if (hadOld)
            setenv("VELMORA_DEBUG_DIR", saved.c_str(), 1);
        else
            unsetenv("VELMORA_DEBUG_DIR");
    }
    DebugDirGuard(const DebugDirGuard &) = delete;
    DebugDirGuard &operator=(const DebugDirGuard &) = delete;

private:
    bool hadOld;
    std::string saved;
};

// A new empty folder "velmora-<tag>-XXXXXX" of this process in the temporary folder (/tmp
// unless TMPDIR names another), removed with everything in it when the object goes, also when
// a failed assertion leaves the test early; path is "" when none could be made.
class ScratchDir {
public:
    explicit ScratchDir(const std::string &tag)
    {
        std::error_code noTemp;
        std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
        if (noTemp)
            temp = "/tmp";
        std::string pattern = (temp / ("velmora-" + tag + "-XXXXXX")).string();
        if (mkdtemp(&pattern[0]))
            path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string path;
};

// The whole content of a file, or "" when it cannot be read.
inline std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool fileExists(const std::string &path) { return std::ifstream(path).good(); }

}  // namespace debugdir
