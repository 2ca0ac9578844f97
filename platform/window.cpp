#include "platform/window.h"

#include <map>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

std::mutex &registryMutex() {
    static std::mutex m;
    return m;
}

std::map<HWND, std::shared_ptr<MessageHandler>> &registry() {
    static std::map<HWND, std::shared_ptr<MessageHandler>> r;
    return r;
}

// Handles are never dereferenced: each is a number of its own, never reused, so a
// stale handle cannot reach a window registered later.
std::uintptr_t nextWindowId = 1;

}  // namespace

HWND registerWindow(MessageHandler handler) {
    std::lock_guard<std::mutex> lock(registryMutex());
    HWND window = reinterpret_cast<HWND>(nextWindowId++ << 4);
    registry()[window] = std::make_shared<MessageHandler>(std::move(handler));
    return window;
}

void unregisterWindow(HWND window) {
    if (window == nullptr)
        return;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(window);
    if (it == registry().end())
        return;
    registry().erase(it);
}

bool isWindow(HWND window) {
    if (window == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex());
    return registry().count(window) != 0;
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr)
        return 0;
    std::shared_ptr<MessageHandler> handler;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(window);
        if (it == registry().end())
            return 0;
        handler = it->second;
    }
    // The handler runs without the registry lock, so it may send messages itself.
    if (!handler || !*handler)
        return 0;
    return (*handler)(window, message, wParam, lParam);
}

}  // namespace Platform
