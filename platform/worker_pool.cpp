#include "platform/worker_pool.h"

#include <chrono>

#include <unistd.h>

namespace Platform {

// A worker waits on its own condition variable, so a run wakes only the workers it
// needs.  A run posts block k to worker k by setting the worker's ticket to the run's
// number; whoever swaps the ticket back to 0 first, the worker or the caller, runs the
// block.  So a caller that has finished its own block takes the blocks of workers that
// have not woken up yet (on a busy machine that can take milliseconds) instead of
// waiting for them; each block still runs on exactly one thread.
struct WorkerPool::Worker {
    explicit Worker(int number) : number(number) {}
    const int number;
    std::atomic<std::uint64_t> ticket{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // under mutex
    std::thread thread;
};

WorkerPool::WorkerPool() : owner(::getpid()) {}

WorkerPool::~WorkerPool() {
    if (forkedCopy()) {
        // The workers are threads of the parent: there is nothing to stop or join, and
        // their objects (a thread handle that may not be joined) are kept, reachable.
        static std::vector<std::unique_ptr<Worker>> *const inherited = new std::vector<std::unique_ptr<Worker>>;
        for (std::unique_ptr<Worker> &w : workers)
            inherited->push_back(std::move(w));
        return;
    }
    std::lock_guard<std::mutex> lock(runMutex);
    stopWorkersFrom(1);
}

bool WorkerPool::forkedCopy() const { return ::getpid() != owner; }

WorkerPool &WorkerPool::process() {
    static WorkerPool pool;
    return pool;
}

WorkerPool &WorkerPool::background() {
    static WorkerPool pool;
    return pool;
}

void BackgroundRun::start() {
    try {
        thread = std::thread([this] { pool.run(blocks, task, context); });
    } catch (const std::system_error &) {
        leftToCaller = true;
    }
}

void BackgroundRun::wait() {
    if (thread.joinable()) {
        thread.join();
    } else if (leftToCaller) {
        leftToCaller = false;
        pool.run(blocks, task, context);
    }
}

int WorkerPool::startWorkers(int needed, StartFailure &failure) {
    while (static_cast<int>(workers.size()) < needed) {
        const int number = static_cast<int>(workers.size()) + 1;
        workers.push_back(std::make_unique<Worker>(number));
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
        w.wake.wait(lock, [&w] { return w.ticket.load(std::memory_order_acquire) != 0 || w.stop; });
        std::uint64_t ticket = w.ticket.load(std::memory_order_acquire);
        if (ticket == 0) {
            if (w.stop)
                return;
            continue;  // the caller took the block back
        }
        lock.unlock();
        if (w.ticket.compare_exchange_strong(ticket, 0, std::memory_order_acq_rel)) {
            runTask(runContext, w.number);
            blockDone();
        }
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

// The blocks still running on workers are mostly about to end: a short spin saves
// putting the caller to sleep and waking it again.
void WorkerPool::waitForWorkers() {
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (pending.load(std::memory_order_acquire) != 0) {
        if (std::chrono::steady_clock::now() > spinUntil) {
            std::unique_lock<std::mutex> lock(doneMutex);
            done.wait(lock, [this] { return pending.load(std::memory_order_acquire) == 0; });
            return;
        }
        std::this_thread::yield();
    }
}

WorkerPool::StartFailure WorkerPool::run(int blocks, BlockTask task, void *context) {
    StartFailure failure;
    if (blocks <= 0)
        return failure;
    if (forkedCopy() || busy.exchange(true, std::memory_order_acquire)) {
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
    runTask = task;
    runContext = context;
    const std::uint64_t ticket = ++runs;
    pending.store(onWorkers, std::memory_order_relaxed);
    for (int k = 1; k <= onWorkers; ++k) {
        Worker &w = *workers[k - 1];
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            w.ticket.store(ticket, std::memory_order_release);
        }
        w.wake.notify_one();
    }

    posted.fetch_add(onWorkers, std::memory_order_relaxed);

    // Takes back the posted blocks that no worker has taken yet, running them here
    // (or, after an exception, dropping them), then waits for the others: the workers
    // read the caller's data until they are done.
    auto takeBackAndWait = [&](bool runThem) {
        for (int k = 1; k <= onWorkers; ++k) {
            std::uint64_t expected = ticket;
            if (workers[k - 1]->ticket.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
                if (runThem)
                    task(context, k);
                pending.fetch_sub(1, std::memory_order_acq_rel);
            }
        }
        waitForWorkers();
    };
    try {
        task(context, 0);
        for (int k = onWorkers + 1; k < blocks; ++k)
            task(context, k);
        takeBackAndWait(true);
    } catch (...) {
        takeBackAndWait(false);
        throw;
    }
    return failure;
}

}  // namespace Platform
