/*
 * Writes the run's surfaces to an IGES file through a ".part" file beside the target and renames
 * it into place only after the writer succeeds. PendingFile copies that temporary path into a
 * static buffer and points SIGINT and SIGTERM at removePendingAndEnd for as long as it lives, so a
 * signal during the write removes the file and ends the program. writeBrepsAsIges first checks the
 * target with outputLocationProblem. It then converts each Brep face into an owned NURBS surface
 * and hands the list to writeIgesFile.
 */
#include "app/iges_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "formats/iges_writer.h"
#include "nurbs/nurbs_surf.h"
#include "platform/file_path.h"
#include "platform/host/on_types.h"
#include "plugin/host_nurbs.h"

namespace {

// The temporary file being written, for the signal handler (empty outside the writing).
char pendingPath[4096];
volatile std::sig_atomic_t pendingSet = 0;

// Only unlink, signal and raise run here; with the default handler back, raising the signal again
// ends the program with that signal's status.
extern "C" void removePendingAndEnd(int signalNumber)
{
    if (pendingSet)
        unlink(pendingPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Registers the temporary file with the signal handler for the lifetime of the object.
class PendingFile {
public:
    explicit PendingFile(const std::string &path)
    {
        // A path too long for the buffer installs no handler, and the signals keep the handlers
        // they had.
        if (path.size() >= sizeof(pendingPath))
            return;
        std::memcpy(pendingPath, path.c_str(), path.size() + 1);
        // The flag is set only after the whole path, with its terminator, is in the buffer.
        pendingSet = 1;
        previousInterrupt = std::signal(SIGINT, removePendingAndEnd);
        previousTerminate = std::signal(SIGTERM, removePendingAndEnd);
        installed = true;
    }
    ~PendingFile()
    {
        if (!installed)
            return;
        std::signal(SIGINT, previousInterrupt);
        std::signal(SIGTERM, previousTerminate);
        pendingSet = 0;
    }

private:
    bool installed = false;
    void (*previousInterrupt)(int) = SIG_DFL;
    void (*previousTerminate)(int) = SIG_DFL;
};

// Removes the temporary file; anything else in its place (a folder) is not ours and stays.
void removeRegularFile(const std::string &path)
{
    struct stat info;
    // lstat does not follow a link, so a symbolic link at the path is left in place as well.
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        unlink(path.c_str());
}

}  // namespace

std::string outputLocationProblem(const std::string &outputPath)
{
    struct stat info;
    if (stat(outputPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "is a folder, not a file to write";
    const std::string folder = folderOf(outputPath);
    if (stat(folder.c_str(), &info) != 0)
        return "the folder " + folder + " does not exist";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    return std::string();
}

bool writeIgesFile(const std::string &outputPath, const ZQ::List<CParametricGeometry *> &surfaces,
                   std::string &cause)
{
    if (surfaces.size() == 0) {
        cause = "no surface to write";
        return false;
    }
    const std::string part = temporaryOutputPath(outputPath);
    PendingFile pending(part);
    errno = 0;
    if (!IGES_VANTREL::writeIges(part.c_str(), surfaces, outputPath.c_str())) {
        // errno is saved at once because removing the temporary file can change it; a writer
        // failing with errno 0 gives just "cannot write the file".
        const int error = errno;
        removeRegularFile(part);
        cause = std::string("cannot write the file") + (error ? std::string(": ") + std::strerror(error) : "");
        return false;
    }
    if (std::rename(part.c_str(), outputPath.c_str()) != 0) {
        // The cause is built before the removal for the same reason.
        cause = std::string("cannot replace the file: ") + std::strerror(errno);
        removeRegularFile(part);
        return false;
    }
    return true;
}

bool writeBrepsAsIges(const std::vector<const ON_Brep *> &breps, const std::string &outputPath, std::string &cause)
{
    const std::string location = outputLocationProblem(outputPath);
    if (!location.empty()) {
        cause = location;
        return false;
    }
    // The converted surfaces belong to owned and live until the function returns, on the early
    // return too.
    std::vector<std::unique_ptr<NurbsSurf>> owned;
    ZQ::List<CParametricGeometry *> surfaces;
    for (const ON_Brep *brep : breps)
        for (int f = 0; brep && f < brep->FaceCount(); ++f) {
            NurbsSurf *s = fromONNurbsSurface(brep->Face(f));
            if (s == nullptr) {
                // Numbered from 1 across all Breps: after a first Brep of three faces, a failing
                // second face is reported as surface 5.
                cause = "surface " + std::to_string(surfaces.size() + 1) + " is no valid NURBS surface";
                return false;
            }
            owned.emplace_back(s);
            surfaces.append(s);
        }
    return writeIgesFile(outputPath, surfaces, cause);
}
