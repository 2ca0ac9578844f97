#pragma once
// Sets or unsets VELMORA_DEBUG_DIR (where the debug files go) for the lifetime of one test, and a
// fresh per-process folder for them.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace debugdir {

class CDebugDirGuard {
public:
    // value null: unset.
    explicit CDebugDirGuard(const char *value)
    {
        const char *old = std::getenv("VELMORA_DEBUG_DIR");
        hadOld = old != nullptr;
        if (hadOld)
            saved = old;
        if (value)
            setenv("VELMORA_DEBUG_DIR", value, 1);
        else
            unsetenv("VELMORA_DEBUG_DIR");
    }
    ~CDebugDirGuard()
    {
        if (hadOld)
            setenv("VELMORA_DEBUG_DIR", saved.c_str(), 1);
        else
            unsetenv("VELMORA_DEBUG_DIR");
    }
    CDebugDirGuard(const CDebugDirGuard &) = delete;
    CDebugDirGuard &operator=(const CDebugDirGuard &) = delete;

private:
    bool hadOld;
    std::string saved;
};

// An empty folder /tmp/<name>-<pid>, emptied first when it exists.
inline std::string freshFolder(const std::string &name)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(long(getpid())));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directories(dir, ignored);
    return dir.string();
}

}  // namespace debugdir
