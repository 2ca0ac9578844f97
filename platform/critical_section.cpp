/*
 * Wraps a recursive mutex, so one thread may enter repeatedly when each enter has a matching
 * leave.
 */
#include "platform/critical_section.h"

namespace Platform {

CCriticalSection::CCriticalSection() {}

CCriticalSection::~CCriticalSection() {}

void CCriticalSection::enter() { mutex.lock(); }

void CCriticalSection::leave() { mutex.unlock(); }

bool CCriticalSection::tryEnter() { return mutex.try_lock(); }

}  // namespace Platform
