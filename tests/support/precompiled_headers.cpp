// The owner of the test programs' precompiled headers (tests/CMakeLists.txt): compiled with the
// same flags as the test files, so that they can use the headers it precompiles.
