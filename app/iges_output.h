#pragma once
// The IGES file of a run, written so that a failed or interrupted run never leaves a truncated
// file and never touches an existing file at the target: the surfaces go into "<output>.part"
// beside the target, which is renamed over it only when the writer answered true and the file
// closed well, and removed otherwise.  While the temporary file is being written, an interrupt
// or termination signal removes it before the program ends.

#include <string>
#include <vector>

#include "containers/list.h"

class CParametricGeometry;
class ON_Brep;

// Exit code of a run whose output was not written.
const int exitOutput = 4;

// Why the target cannot take the output, checked before a run starts: an existing folder, or a
// folder to write into that is missing or is no folder.  Empty when writing may be tried.
std::string outputLocationProblem(const std::string &outputPath);

// Writes the surfaces to outputPath through its temporary file.  False with the cause in one line
// when nothing was written (the temporary file is then gone and the target untouched).
bool writeIgesFile(const std::string &outputPath, const ZQ::List<CParametricGeometry *> &surfaces,
                   std::string &cause);

// The faces of the Breps (the window's document) written to outputPath as writeIgesFile does,
// each face one surface in order.  False with the cause when nothing was written.
bool writeBrepsAsIges(const std::vector<const ON_Brep *> &breps, const std::string &outputPath, std::string &cause);
