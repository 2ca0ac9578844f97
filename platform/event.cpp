/*
 * A flag guarded by a mutex, with a condition variable; wait blocks until the flag is true, and
 * setEvent wakes every waiter.
 */
#include "platform/event.h"

namespace Platform {

CEvent::CEvent(bool initiallySet) : state(initiallySet) {}

CEvent::~CEvent() {}

void CEvent::setEvent() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = true;
    }
    signalled.notify_all();
}

void CEvent::resetEvent() {
    std::lock_guard<std::mutex> lock(mutex);
    state = false;
}

void CEvent::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is checked again on each wakeup, so a spurious wakeup, or a reset before the
    // waiter runs, keeps it waiting.
    signalled.wait(lock, [this] { return state; });
}

bool CEvent::isSet() {
    std::lock_guard<std::mutex> lock(mutex);
    return state;
}

CSingleLock::CSingleLock(CEvent *e) : event(e), locked(false) {}

CSingleLock::~CSingleLock() { unlock(); }

void CSingleLock::lock() {
    if (event)
        event->wait();
    locked = true;
}

void CSingleLock::unlock() { locked = false; }

}  // namespace Platform
