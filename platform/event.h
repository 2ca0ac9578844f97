#pragma once
// A manual-reset event (set, reset, wait without timeout) and the lock through
// which a thread waits for one.  A set event lets every waiter through until it is
// reset.

#include <condition_variable>
#include <mutex>

namespace Platform {

class CEvent {
public:
    // Not signalled at start unless initiallySet.
    explicit CEvent(bool initiallySet = false);
    ~CEvent();

    // Signals the event: waiters go on, later waits return at once.
    void setEvent();
    // Back to not signalled.
    void resetEvent();
    // Blocks until the event is signalled.
    void wait();
    bool isSet();

private:
    CEvent(const CEvent &) = delete;
    CEvent &operator=(const CEvent &) = delete;

    std::mutex mutex;
    std::condition_variable signalled;
    bool state;
};

// Waits on an event: lock() returns once the event is signalled; unlock() ends the
// hold (the event stays as it is).  The destructor unlocks.
class CSingleLock {
public:
    explicit CSingleLock(CEvent *event);
    ~CSingleLock();

    void lock();
    void unlock();
    bool isLocked() const { return locked; }

private:
    CSingleLock(const CSingleLock &) = delete;
    CSingleLock &operator=(const CSingleLock &) = delete;

    CEvent *event;
    bool locked;
};

}  // namespace Platform
