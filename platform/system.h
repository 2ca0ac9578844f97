#pragma once
// Facts about the machine the program runs on.

namespace Platform {

// Number of processors the program may run threads on: the CPUs of the process's
// affinity mask (so a program started under `taskset -c 4-7` counts 4), or the
// machine's hardware threads when the mask cannot be read; at least 1.
int processorCount();

}  // namespace Platform
