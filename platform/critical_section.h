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

// Holds a section, when one is given, for the guard's lifetime; null guards nothing.
class CSectionGuard {
public:
    explicit CSectionGuard(CCriticalSection *section) : section(section)
    {
        if (section)
            section->enter();
    }
    ~CSectionGuard()
    {
        if (section)
            section->leave();
    }
    CSectionGuard(const CSectionGuard &) = delete;
    CSectionGuard &operator=(const CSectionGuard &) = delete;

private:
    CCriticalSection *section;
};

}  // namespace Platform
