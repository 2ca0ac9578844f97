/*
 * Holds the process's current host in an atomic pointer, readable from any thread.
 */
#include "platform/host/host.h"

#include <atomic>

namespace Host {

namespace {
std::atomic<CApp *> currentApp{nullptr};
}

CApp *app() { return currentApp.load(); }
void setApp(CApp *host) { currentApp.store(host); }

}  // namespace Host
