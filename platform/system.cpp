#include "platform/system.h"

#include <cerrno>
#include <cstddef>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace Platform {

namespace {

#ifdef __linux__
// CPUs in the calling thread's affinity mask, 0 when it cannot be read.  The mask is
// grown until the kernel's fits (machines with more than 1024 CPUs).
int allowedCpuCount() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(cpus);
        if (set == nullptr)
            return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return count;
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}
#else
int allowedCpuCount() { return 0; }
#endif

}  // namespace

int processorCount() {
    const int allowed = allowedCpuCount();
    if (allowed > 0)
        return allowed;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace Platform
