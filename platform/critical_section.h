#pragma once
// A critical section: a lock that the thread holding it may enter again (every enter is paired
// with a leave). Used by the mesh lock and by anything else that guards shared scratch storage.

#include <mutex>

namespace Platform {

class CCriticalSection {
public:
    CCriticalSection();
    ~CCriticalSection();

    // Blocks until the calling thread holds the section.
    void enter();
    // Gives up one level of the calling thread's hold.
    void leave();
    // Enters when that is possible without waiting; true when entered.
    bool tryEnter();

private:
    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

    std::recursive_mutex mutex;
};

}  // namespace Platform
