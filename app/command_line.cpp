/*
 * Turns the program's arguments into one CCommandLine and supplies the path helpers it uses.
 * parseCommandLine first looks for --help and --version, then handles --window on its own, then
 * reads --gap values and up to three file paths. It derives the output path and refuses one that
 * names an input, or whose ".part" file does. Every rejection goes through usageError, so a caller
 * sees the action UsageError with one line in error, or an empty error when no argument was given.
 * printUsage and printVersion write the texts that the Help and Version actions ask for.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/build_stamp.h"

namespace {

// Builds the result of every rejected command line; the paths and the gap keep their defaults.
CCommandLine usageError(const std::string &why)
{
    CCommandLine line;
    line.action = CCommandLine::UsageError;
    line.error = why;
    return line;
}

// A positive finite number that is the whole text.
bool readGap(const char *text, double &value)
{
    if (text == nullptr || *text == 0)
        return false;
    char *end = nullptr;
    // errno is cleared first so that strtod's out-of-range report can be seen. "1.5mm" fails on
    // the trailing text, and "0", "-2" and "inf" fail on the range tests.
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == 0 && std::isfinite(value) && value > 0.0;
}

}  // namespace

std::string defaultOutputPath(const std::string &gridPath)
{
    // When a dot is found, the text from it on is replaced, e.g. "wing.grid" gives "wing.igs";
    // when none is found, ".igs" is appended to the whole path.
    const std::size_t dot = pathExtensionDot(gridPath);
    return (dot == std::string::npos ? gridPath : gridPath.substr(0, dot)) + ".igs";
}

std::string temporaryOutputPath(const std::string &outputPath) { return outputPath + ".part"; }

bool sameFile(const std::string &a, const std::string &b)
{
    if (a == b)
        return true;
    // Different texts can still name one file ("a/../x" and "x"), so the device and inode decide;
    // a path that does not exist yet never matches a different text.
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CCommandLine parseCommandLine(int argc, const char *const *argv)
{
    // This pass runs before any other check, so "velmora --gap -1 --help" shows the help rather
    // than a gap error.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            CCommandLine line;
            line.action = CCommandLine::Version;
            return line;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            CCommandLine line;
            line.action = CCommandLine::Help;
            return line;
        }
    }
    if (argc < 2)
        return usageError("");
    if (std::strcmp(argv[1], "--window") == 0) {
        if (argc > 2)
            return usageError("--window takes no further arguments");
        CCommandLine line;
        line.action = CCommandLine::Window;
        return line;
    }

    CCommandLine line;
    std::string files[3];
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--gap") == 0) {
            if (i + 1 >= argc || !readGap(argv[i + 1], line.gap))
                return usageError("--gap needs a positive number");
            line.hasGap = true;
            ++i;
        } else if (std::strncmp(arg, "--gap=", 6) == 0) {
            if (!readGap(arg + 6, line.gap))
                return usageError("--gap needs a positive number");
            line.hasGap = true;
        } else if (std::strcmp(arg, "--window") == 0) {
            return usageError("--window takes no further arguments");
        } else if (arg[0] == '-' && arg[1] != 0) {
            return usageError(std::string("unknown option ") + arg);
        } else {
            if (fileCount == 3)
                return usageError(std::string("too many files: ") + arg);
            files[fileCount++] = arg;
        }
    }
    if (fileCount < 2)
        return usageError("a mesh file and a grid file are needed");
    line.meshPath = files[0];
    line.gridPath = files[1];
    line.outputPath = fileCount == 3 ? files[2] : defaultOutputPath(line.gridPath);
    const std::string part = temporaryOutputPath(line.outputPath);
    // The temporary file is checked as well, since the output is written there first and would
    // overwrite an input even when the target itself differs.
    for (const std::string *input : {&line.meshPath, &line.gridPath})
        if (sameFile(line.outputPath, *input) || sameFile(part, *input))
            return usageError("the output " + line.outputPath + " would overwrite the input " + *input);
    line.action = CCommandLine::Run;
    return line;
}

void printUsage(std::FILE *out)
{
    std::fprintf(out,
                 "Velmora %s\n"
                 "Usage: velmora <mesh file> <grid file> [output.igs] [--gap T]\n"
                 "       velmora --window\n"
                 "  Reads a mesh (STL, POL, af, NASTRAN, VRML) and a \".grid\" poly-line network,\n"
                 "  fits a NURBS patch to every face, matches the seams to G0/G1, prints a\n"
                 "  deviation report and writes the patches as IGES surfaces.\n"
                 "  output.igs  the IGES file to write (default: the grid file with \".igs\")\n"
                 "  --gap T     the largest gap allowed across a seam, also --gap=T (default: the\n"
                 "              grid's own)\n"
                 "  --window    open the views and the command line; the command Velmora opens\n"
                 "              the tool window\n"
                 "  --help      show this text\n"
                 "  --version   show the version\n"
                 "Exit codes: 0 written, 2 usage, 3 unusable input, 4 output not written,\n"
                 "  130 interrupted, 143 terminated (nothing written).\n"
                 "Language: the tool window and its texts on the command line are German, English\n"
                 "  or Spanish as the first of LC_ALL, LC_MESSAGES and LANG that is set says\n"
                 "  (e.g. LANG=de_DE.UTF-8 or es_ES.UTF-8); English for any other language.\n",
                 productVersion());
}

void printVersion(std::FILE *out) { std::fprintf(out, "velmora %s\n", productVersion()); }
