#pragma once
// A small set of worker threads that lives with the process and runs jobs made of
// numbered blocks: one run posts block k (k >= 1) to worker k, runs block 0 on the
// calling thread and returns when every block has returned.  A block that its worker
// has not taken yet when the caller is done with its own runs on the caller instead;
// every block runs exactly once.  Workers are started on first need and then kept,
// so a program that runs many short jobs creates each thread once instead of once
// per job; they sleep between runs and are stopped and joined when the pool is
// destroyed (the process pool: at exit).
//
// One run at a time: a run that finds the pool busy (a second thread, or a block
// that starts a run of its own) runs all of its blocks on its calling thread.  So
// does every run in a child process made by fork(), which has the pool's memory but
// not its threads; the child's exit does not wait for them either.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Platform {

class WorkerPool {
public:
    using BlockTask = void (*)(void *context, int block);

    // The worker of a run that could not be started: its number (-1 when every block
    // had its worker) and the error of the thread creation.
    struct StartFailure {
        int worker = -1;
        std::error_code error;
        explicit operator bool() const { return worker >= 0; }
    };

    WorkerPool();
    // Stops and joins every worker (after a run in progress has ended).
    ~WorkerPool();

    // Runs task(context, k) for every k in [0, blocks) and returns when all have
    // returned.  Block 0 runs on the calling thread, block k >= 1 on worker k or, when
    // that worker has not taken it by the time the caller is free, on the caller.  When
    // worker k cannot be started, workers 1 .. k-1 take their blocks and blocks k ..
    // blocks-1 run on the calling thread after block 0, in order; the failure is
    // returned (the next run tries to start worker k again).
    StartFailure run(int blocks, BlockTask task, void *context);

    // The same for a callable f(int block).
    template <class F>
    StartFailure run(int blocks, F &f) {
        return run(blocks, [](void *context, int block) { (*static_cast<F *>(context))(block); }, &f);
    }

    // Workers running now.
    int workerCount() const { return running.load(std::memory_order_relaxed); }
    // Threads this pool has created, and blocks it has posted to them, since it was
    // made.
    std::int64_t threadsStarted() const { return started.load(std::memory_order_relaxed); }
    std::int64_t blocksPosted() const { return posted.load(std::memory_order_relaxed); }

    // Test seam: from now on the start of worker `worker` fails as the creation of a
    // thread does when the system has no resources left; workers from that number on
    // that are running are stopped and joined first.  -1 switches it off.
    void failWorkerStartForTesting(int worker);

    // The pool of the process, made on first use and joined at exit.  Not for use by
    // destructors of static objects.
    static WorkerPool &process();
    // A second pool of the process, for work that goes on beside the runs of process()
    // (see BackgroundRun); made on first use and joined at exit, likewise.
    static WorkerPool &background();

private:
    struct Worker;

    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Starts workers until `needed` run or a start fails; returns how many run.
    int startWorkers(int needed, StartFailure &failure);
    // Stops and joins workers from number `worker` on.  Needs runMutex.
    void stopWorkersFrom(int worker);
    // In a child process made by fork() (the workers are the parent's threads).
    bool forkedCopy() const;
    void workerLoop(Worker &w);
    void blockDone();
    void waitForWorkers();

    const int owner;  // process id
    std::atomic<bool> busy{false};                // a run is in progress
    std::mutex runMutex;                          // held by a run and by resizing
    std::vector<std::unique_ptr<Worker>> workers; // workers[i] is worker i + 1
    int failingWorker = -1;
    std::atomic<int> running{0};

    BlockTask runTask = nullptr;  // of the current run
    void *runContext = nullptr;
    std::uint64_t runs = 0;
    std::atomic<int> pending{0};  // blocks of the current run posted and not yet done
    std::mutex doneMutex;
    std::condition_variable done;

    std::atomic<std::int64_t> started{0};
    std::atomic<std::int64_t> posted{0};
};

// A run of a pool made from a thread of its own, so that the thread that starts it goes on
// with other work meanwhile.  wait() returns when every block has returned; the destructor
// waits too.  When no thread can be started for it, wait() makes the run on its caller.
class BackgroundRun {
public:
    template <class F>
    BackgroundRun(WorkerPool &pool, int blocks, F &f)
        : pool(pool), blocks(blocks), task([](void *context, int block) { (*static_cast<F *>(context))(block); }),
          context(&f) {
        start();
    }
    ~BackgroundRun() { wait(); }
    void wait();

private:
    BackgroundRun(const BackgroundRun &) = delete;
    BackgroundRun &operator=(const BackgroundRun &) = delete;
    void start();

    WorkerPool &pool;
    const int blocks;
    const WorkerPool::BlockTask task;
    void *const context;
    std::thread thread;
    bool leftToCaller = false;
};

}  // namespace Platform
