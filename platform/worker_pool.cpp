#include "platform/worker_pool.h"

namespace Platform {

// A worker waits on its own condition variable, so a run wakes only the workers it
// needs.  The block to run is handed over under the worker's mutex.
struct WorkerPool::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    bool hasBlock = false;
    bool stop = false;
    BlockTask task = nullptr;
    void *context = nullptr;
    int block = 0;
    std::thread thread;
};

WorkerPool::WorkerPool() {}

WorkerPool::~WorkerPool() {
    std::lock_guard<std::mutex> lock(runMutex);
    stopWorkersFrom(1);
}

WorkerPool &WorkerPool::process() {
    static WorkerPool pool;
    return pool;
}

int WorkerPool::startWorkers(int needed, StartFailure &failure) {
    while (static_cast<int>(workers.size()) < needed) {
        const int number = static_cast<int>(workers.size()) + 1;
        workers.push_back(std::make_unique<Worker>());
        Worker &w = *workers.back();
        try {
            if (number == failingWorker)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            w.thread = std::thread([this, &w] { workerLoop(w); });
        } catch (const std::system_error &e) {
            workers.pop_back();
            failure.worker = number;
            failure.error = e.code();
            break;
        }
        started.fetch_add(1, std::memory_order_relaxed);
        running.fetch_add(1, std::memory_order_relaxed);
    }
    const int have = static_cast<int>(workers.size());
    return have < needed ? have : needed;
}

void WorkerPool::stopWorkersFrom(int worker) {
    const std::size_t keep = worker > 1 ? static_cast<std::size_t>(worker - 1) : 0;
    for (std::size_t i = keep; i < workers.size(); ++i) {
        Worker &w = *workers[i];
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.stop = true;
        }
        w.wake.notify_one();
    }
    for (std::size_t i = keep; i < workers.size(); ++i) {
        workers[i]->thread.join();
        running.fetch_sub(1, std::memory_order_relaxed);
    }
    if (keep < workers.size())
        workers.resize(keep);
}

void WorkerPool::failWorkerStartForTesting(int worker) {
    std::lock_guard<std::mutex> lock(runMutex);
    failingWorker = worker >= 1 ? worker : -1;
    if (failingWorker >= 1)
        stopWorkersFrom(failingWorker);
}

void WorkerPool::workerLoop(Worker &w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.hasBlock || w.stop; });
        if (!w.hasBlock)
            return;
        w.hasBlock = false;
        const BlockTask task = w.task;
        void *const context = w.context;
        const int block = w.block;
        lock.unlock();
        task(context, block);
        blockDone();
        lock.lock();
    }
}

// The last block of a run wakes the caller.  The notification is sent under the
// mutex: the caller cannot return (and its pool cannot go away) before it is sent.
void WorkerPool::blockDone() {
    if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(doneMutex);
        done.notify_one();
    }
}

WorkerPool::StartFailure WorkerPool::run(int blocks, BlockTask task, void *context) {
    StartFailure failure;
    if (blocks <= 0)
        return failure;
    if (busy.exchange(true, std::memory_order_acquire)) {
        for (int k = 0; k < blocks; ++k)
            task(context, k);
        return failure;
    }
    struct Release {
        std::atomic<bool> &busy;
        ~Release() { busy.store(false, std::memory_order_release); }
    } release{busy};
    std::lock_guard<std::mutex> runLock(runMutex);

    const int onWorkers = startWorkers(blocks - 1, failure);
    pending.store(onWorkers, std::memory_order_relaxed);
    for (int k = 1; k <= onWorkers; ++k) {
        Worker &w = *workers[k - 1];
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.task = task;
            w.context = context;
            w.block = k;
            w.hasBlock = true;
        }
        w.wake.notify_one();
    }
    handedOff.fetch_add(onWorkers, std::memory_order_relaxed);

    // The workers read the caller's data until they are done, so the caller waits for
    // them even when one of its own blocks throws.
    auto waitForWorkers = [this] {
        if (pending.load(std::memory_order_acquire) == 0)
            return;
        std::unique_lock<std::mutex> lock(doneMutex);
        done.wait(lock, [this] { return pending.load(std::memory_order_acquire) == 0; });
    };
    try {
        task(context, 0);
        for (int k = onWorkers + 1; k < blocks; ++k)
            task(context, k);
    } catch (...) {
        waitForWorkers();
        throw;
    }
    waitForWorkers();
    return failure;
}

}  // namespace Platform
