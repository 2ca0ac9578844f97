#pragma once
// The text files the mesh writers create.

#include <fstream>

// Creates (or empties) the text file at path, numbers in the general format with 8 significant
// digits; false when it cannot be created.
bool createTextFile(std::ofstream &out, const char *path);

// Closes the file; true when every write and the close went through.
bool closeTextFile(std::ofstream &out);
