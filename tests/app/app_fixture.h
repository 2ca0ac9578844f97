#pragma once
// Runs the built velmora program in a folder of its own under /tmp and reads what it left.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/bounded_wait.h"

extern char **environ;

namespace apptest {

// The velmora program beside this test program's folder (build/app/velmora).
inline std::string programPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string self = n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
    const std::size_t slash = self.find_last_of('/');
    return self.substr(0, slash) + "/../app/velmora";
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A fresh folder /tmp/velmora_<name>_<pid>, removed with its content when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string &name)
        : path("/tmp/velmora_" + name + "_" + std::to_string(long(getpid())))
    {
        removeAll();
        mkdir(path.c_str(), 0755);
    }
    ~TempFolder() { removeAll(); }
    std::string file(const std::string &name) const { return path + "/" + name; }
    const std::string path;

private:
    void removeAll()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The lines of the report block (from "Velmora report" to the end of standard output, the
// program's lifetime line left out).
inline std::vector<std::string> reportLines(const std::string &out)
{
    std::vector<std::string> lines;
    const std::size_t at = out.rfind("Velmora report\n");
    if (at == std::string::npos)
        return lines;
    std::istringstream in(out.substr(at));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("elapsed ", 0) != 0)
            lines.push_back(line);
    return lines;
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The lines of standard error.
    std::vector<std::string> errLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Starts velmora with the arguments in the folder, its standard output and error into the two
// files, with the extra environment entries ("NAME=value") besides this program's; its process
// id, or -1 when it could not be started.
inline pid_t startVelmora(const TempFolder &folder, const std::vector<std::string> &arguments,
                          const std::string &outPath, const std::string &errPath,
                          const std::vector<std::string> &extraEnvironment = {})
{
    // Everything the child needs is made before the fork.
    const std::string program = programPath();
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (char **e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    for (const std::string &e : extraEnvironment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path.c_str()) != 0)
            _exit(120);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(121);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(122);
    }
    return pid;
}

// The longest a whole run of the program may take in a test (the sanitised build on a loaded
// machine runs the largest of them in well under a minute).
const std::chrono::minutes kRunBound(5);

// Runs velmora with the arguments in the folder; a run that does not end within kRunBound is
// killed and fails the test.
inline RunResult runVelmora(const TempFolder &folder, const std::vector<std::string> &arguments)
{
    const std::string outPath = folder.file(".stdout"), errPath = folder.file(".stderr");
    RunResult result;
    const pid_t pid = startVelmora(folder, arguments, outPath, errPath);
    int status = 0;
    if (pid < 0) {
        ADD_FAILURE() << "velmora could not be started";
    } else if (!testwait::waitForChild(pid, kRunBound, status)) {
        ADD_FAILURE() << "velmora did not end within " << kRunBound.count() << " minutes: killed";
    } else {
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace apptest
