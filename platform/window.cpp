#include "platform/window.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <pthread.h>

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

// The delivery thread of sendNotifyMessage: a queue worked off in order.  It starts
// with the first message and is stopped and joined when the process ends, before the
// registry goes (the registry is made first).
class NotifyQueue {
public:
    struct Message {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    NotifyQueue() : stopping(false), queued(0), delivered(0) {
        registryMutex();
        registry();
        instance = this;
        ::pthread_atfork(&NotifyQueue::beforeFork, &NotifyQueue::afterForkInParent,
                         &NotifyQueue::afterForkInChild);
    }

    ~NotifyQueue() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void push(const Message &m) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!worker.joinable())
                worker = std::thread([this] { run(); });
            pending.push_back(m);
            ++queued;
        }
        wake.notify_all();
    }

    void flush() {
        std::unique_lock<std::mutex> lock(mutex);
        const unsigned long long target = queued;
        done.wait(lock, [&] { return delivered >= target; });
    }

private:
    // A fork copies the locks as they are and no thread but the forking one.  The locks
    // are held across the fork so that the child never inherits one held by the
    // delivery thread; the child then starts from fresh locks and without a delivery
    // thread (the next message starts its own), so that it neither hangs on a lock nor
    // at exit joining a thread that is not in its process.
    static void beforeFork() {
        registryMutex().lock();
        instance->mutex.lock();
    }
    static void afterForkInParent() {
        instance->mutex.unlock();
        registryMutex().unlock();
    }
    static void afterForkInChild() {
        new (&registryMutex()) std::mutex();
        new (&instance->mutex) std::mutex();
        new (&instance->wake) std::condition_variable();
        new (&instance->done) std::condition_variable();
        new (&instance->worker) std::thread();  // the parent's handle: nothing to join here
    }

    static NotifyQueue *instance;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            if (pending.empty())
                return;
            const Message m = pending.front();
            pending.pop_front();
            lock.unlock();
            sendMessage(m.window, m.message, m.wParam, m.lParam);
            lock.lock();
            ++delivered;
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Message> pending;
    std::thread worker;
    bool stopping;
    unsigned long long queued, delivered;
};

NotifyQueue *NotifyQueue::instance = nullptr;

NotifyQueue &notifyQueue() {
    static NotifyQueue q;
    return q;
}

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

void sendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    notifyQueue().push(NotifyQueue::Message{window, message, wParam, lParam});
}

void flushNotifyMessages() { notifyQueue().flush(); }

}  // namespace Platform
