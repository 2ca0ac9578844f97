#pragma once
// What every test program carries besides its tests (tests/support/test_environment.cpp).

// The data folder of the source tree, where the small fixture files live.
const char *testDataDir();
