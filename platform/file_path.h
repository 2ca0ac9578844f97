#pragma once
// Plain questions about file names: the folder a name lies in, whether a name is a folder, and
// a name joined to a folder.

#include <string>

// The folder part of the path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string &path);
// True when the path names a folder (links followed).
bool isFolder(const std::string &path);
// The name in the folder ("/" joins without a second slash).
std::string inFolder(const std::string &folder, const std::string &name);
