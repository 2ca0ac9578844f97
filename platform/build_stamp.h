#pragma once
// The date and time of the build, in the forms the compiler's __DATE__ and __TIME__ have
// ("Nov 30 2006", "14:05:09").  They are fixed when the build folder is configured (CMake writes
// them into one small generated file from platform/build_stamp.cpp.in), so that the files that
// print them compile the same on every build and come from the compiler cache.

const char *buildDate();
const char *buildTime();

// The product's version ("1.1"), and its first two numbers: the version of the project in the top
// CMakeLists.txt, written into the same generated file, so that every text showing the version
// (velmora --version, the about box) shows the same one.
const char *productVersion();
int productVersionMajor();
int productVersionMinor();
