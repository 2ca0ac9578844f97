#pragma once
// Facts about the machine the program runs on.

#include <thread>

namespace Platform {

// Number of processors the program may run threads on; at least 1.
inline int processorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace Platform
