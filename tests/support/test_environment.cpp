// What every test program carries besides its tests: the sanitizer settings it runs under and
// the switched-off shader cache, so that a program started by hand behaves as it does under
// ctest, and the data folder of the tree.
// The paths come from the build; they are compiled here only, so that the test files themselves
// compile the same in every checkout.
#include "support/test_environment.h"

#include <cstdlib>

extern "C" {

// Leaks inside the graphics libraries are not ours: the tests' suppression file applies. Options
// given in LSAN_OPTIONS are read after these.
const char *__lsan_default_options() { return "suppressions=" VELMORA_LSAN_SUPPRESSIONS; }

// Undefined behaviour is reported with its stack.
const char *__ubsan_default_options() { return "print_stacktrace=1"; }
}

const char *testDataDir() { return VELMORA_DATA_DIR; }

namespace {

// The off-screen renderer keeps compiled shaders in a cache below the user's home folder (found
// through the password database, not HOME); a test run must leave nothing there.  Set before
// main, so before any context is made.
const bool shaderCacheOff = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

}  // namespace
