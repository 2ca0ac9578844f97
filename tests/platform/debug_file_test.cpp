/*
 * Tests how paths in the c:/tmp and c:/temp debug folders are redirected to the folder installed
 * through DebugDirGuard. isDebugPath decides which paths count, and debugFilePath maps them.
 * openDebugFile and openDebugStream open the mapped path. When no folder is set, or the folder is
 * missing, the output is dropped: the mapped path is empty, the file is null and the stream is not
 * opened. The missing folder is also never created. A set folder receives the file under its bare
 * file name.
 */
#include "platform/debug_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/debug_dir.h"

namespace fs = std::filesystem;

namespace {

using debugdir::DebugDirGuard;

// A folder of this process under the temporary folder (the process id keeps runs apart).
fs::path processDir(const char *name) {
    // The process id keeps apart the folders of test runs that happen at the same time.
    return fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(long(getpid())));
}

fs::path freshDir(const char *name) {
    fs::path dir = processDir(name);
    // Clearing first removes leftovers from an earlier run that had the same process id.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

TEST(DebugFile, RecognisesTheDebugFolders) {
    // Either slash and any letter case match. "c:/tmpfile.txt" shows the folder must be a whole
    // path component, and "/tmp/a.txt" shows only the drive forms count.
    struct Case { const char *path; bool debug; } cases[] = {
        {"c:/tmp/SurfaceNet.log", true},  {"C:\\TMP\\a.txt", true},
        {"c:/temp/x.dat", true},          {"c:/tmpfile.txt", false},
        {"out.txt", false},               {"/tmp/a.txt", false},
    };
    for (const auto &c : cases) EXPECT_EQ(Platform::isDebugPath(c.path), c.debug) << c.path;
}

TEST(DebugFile, UnsetVariableDropsTheOutput) {
    // Passing a null pointer to the guard leaves no debug folder set.
    DebugDirGuard guard(nullptr);
    EXPECT_EQ(Platform::debugFilePath("c:/tmp/SurfaceNet.log"), "");
    EXPECT_EQ(Platform::openDebugFile("c:/tmp/SurfaceNet.log", "w"), nullptr);
    std::ofstream s;
    EXPECT_FALSE(Platform::openDebugStream(s, "c:/temp/a.txt"));
    // Paths outside the debug folders are left alone.
    EXPECT_EQ(Platform::debugFilePath("result.igs"), "result.igs");
}

TEST(DebugFile, MissingFolderDropsTheOutput) {
    fs::path dir = processDir("velmora_debug_missing");
    fs::remove_all(dir);
    DebugDirGuard guard(dir.c_str());
    EXPECT_EQ(Platform::debugFilePath("c:/tmp/a.txt"), "");
    // Looking up a path must not create the missing folder.
    EXPECT_FALSE(fs::exists(dir));
}

TEST(DebugFile, SetVariableRedirectsKeepingTheFileName) {
    fs::path dir = freshDir("velmora_debug_test");
    DebugDirGuard guard(dir.c_str());
    // The intermediate "sub" is dropped; only the file name is joined to the folder.
    EXPECT_EQ(Platform::debugFilePath("c:/tmp/sub/SurfaceNet.log"), (dir / "SurfaceNet.log").string());

    std::FILE *f = Platform::openDebugFile("c:\\temp\\points.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 2 3\n", f);
    std::fclose(f);
    std::ifstream in(dir / "points.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1 2 3");

    std::ofstream s;
    ASSERT_TRUE(Platform::openDebugStream(s, "c:/tmp/log.txt"));
    s << "hello";
    s.close();
    EXPECT_TRUE(fs::exists(dir / "log.txt"));
    fs::remove_all(dir);
}
