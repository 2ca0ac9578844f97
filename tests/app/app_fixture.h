#pragma once
// Runs the built velmora program in a folder of its own under /tmp and reads what it left.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    void removeAll() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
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

// Runs velmora with the arguments (each quoted for the shell) in the folder.
inline RunResult runVelmora(const TempFolder &folder, const std::vector<std::string> &arguments)
{
    std::string command = "cd '" + folder.path + "' && '" + programPath() + "'";
    for (const std::string &argument : arguments)
        command += " '" + argument + "'";
    const std::string outPath = folder.file(".stdout"), errPath = folder.file(".stderr");
    command += " >'" + outPath + "' 2>'" + errPath + "'";
    RunResult result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

}  // namespace apptest
