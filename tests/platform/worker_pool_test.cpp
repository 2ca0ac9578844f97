// The worker pool: block k on worker k, block 0 on the caller, workers started once
// and kept, failed starts, busy pools and the processor count it is sized by.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "support/bounded_wait.h"

#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

using Platform::WorkerPool;

// What each block of a run saw: how often it ran and on which thread.
struct BlockLog {
    explicit BlockLog(int blocks) : runs(blocks), threads(blocks) {}
    std::vector<std::atomic<int>> runs;
    std::vector<std::thread::id> threads;

    void operator()(int block) {
        threads[block] = std::this_thread::get_id();
        runs[block].fetch_add(1);
    }
    bool eachRanOnce() const {
        for (const std::atomic<int> &r : runs)
            if (r.load() != 1)
                return false;
        return true;
    }
};

}  // namespace

// Block 0 runs on the caller; block k on worker k, or on the caller when it got there
// first, never on another worker: over many runs each block meets at most one thread
// besides the caller, a different one for each block, and the threads are made once.
TEST(WorkerPool, BlockKRunsOnWorkerKOrTheCallerAndWorkersAreKept) {
    WorkerPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> worker(5);
    for (int run = 0; run < 200; ++run) {
        BlockLog log(5);
        EXPECT_FALSE(pool.run(5, log));
        ASSERT_TRUE(log.eachRanOnce()) << "run " << run;
        EXPECT_EQ(caller, log.threads[0]);
        for (int k = 1; k < 5; ++k) {
            if (log.threads[k] == caller)
                continue;
            if (worker[k] == std::thread::id())
                worker[k] = log.threads[k];
            EXPECT_EQ(worker[k], log.threads[k]) << "run " << run << " block " << k;
        }
    }
    for (int k = 1; k < 5; ++k)
        for (int j = 1; j < k; ++j)
            if (worker[j] != std::thread::id()) {
                EXPECT_NE(worker[j], worker[k]);
            }
    EXPECT_EQ(4, pool.threadsStarted());
    EXPECT_EQ(4, pool.workerCount());
    EXPECT_EQ(200 * 4, pool.blocksPosted());
}

// Blocks slower than the wake-up of a worker: every worker takes its own.
TEST(WorkerPool, WorkersTakeTheirBlocksWhenTheCallerIsBusy) {
    WorkerPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    int onWorkers = 0;
    for (int run = 0; run < 5; ++run) {
        BlockLog log(3);
        auto block = [&log](int k) {
            log(k);
            if (k == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        pool.run(3, block);
        ASSERT_TRUE(log.eachRanOnce());
        onWorkers += (log.threads[1] != caller) + (log.threads[2] != caller);
    }
    // A worker may miss its block on a loaded machine, hardly ten times in a row.
    EXPECT_GT(onWorkers, 0);
}

// The pool grows to the largest run it has seen and keeps its workers for smaller
// runs; one block, or none, needs no worker.
TEST(WorkerPool, GrowsOnDemandAndKeepsItsSize) {
    WorkerPool pool;
    struct Step {
        int blocks, workersAfter;
    };
    for (const Step s : {Step{0, 0}, Step{1, 0}, Step{3, 2}, Step{8, 7}, Step{2, 7}, Step{8, 7}}) {
        BlockLog log(s.blocks);
        pool.run(s.blocks, log);
        EXPECT_TRUE(log.eachRanOnce()) << "blocks=" << s.blocks;
        EXPECT_EQ(s.workersAfter, pool.workerCount()) << "blocks=" << s.blocks;
        EXPECT_EQ(s.workersAfter, pool.threadsStarted()) << "blocks=" << s.blocks;
    }
}

// The caller comes back only when every block has finished, also when the workers'
// blocks take longer than its own.
TEST(WorkerPool, CallerWaitsForTheSlowestBlock) {
    WorkerPool pool;
    for (int run = 0; run < 20; ++run) {
        std::vector<std::atomic<bool>> finished(4);
        auto block = [&finished](int k) {
            if (k > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200 * k));
            finished[k].store(true);
        };
        pool.run(4, block);
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(finished[k].load()) << "run " << run << " block " << k;
    }
}

// A worker that cannot be started: the workers below it take their blocks, its block
// and all later ones run on the caller after block 0, the error is returned, and each
// run tries again, so the pool is whole once starts succeed.
TEST(WorkerPool, FailedStartRunsTheRemainingBlocksOnTheCaller) {
    WorkerPool pool;
    BlockLog warm(6);
    pool.run(6, warm);
    ASSERT_EQ(5, pool.workerCount());

    pool.failWorkerStartForTesting(3);
    EXPECT_EQ(2, pool.workerCount());  // workers 3 to 5 were stopped
    const std::thread::id caller = std::this_thread::get_id();
    for (int run = 0; run < 3; ++run) {
        std::vector<int> callerOrder;
        BlockLog log(6);
        auto block = [&](int k) {
            log(k);
            if (std::this_thread::get_id() == caller)
                callerOrder.push_back(k);
        };
        const WorkerPool::StartFailure failure = pool.run(6, block);
        ASSERT_TRUE(failure);
        EXPECT_EQ(3, failure.worker);
        EXPECT_EQ(std::make_error_code(std::errc::resource_unavailable_try_again), failure.error);
        EXPECT_TRUE(log.eachRanOnce());
        // Blocks 1 and 2 come after these when the caller takes them back.
        ASSERT_GE(callerOrder.size(), 4u);
        EXPECT_EQ((std::vector<int>{0, 3, 4, 5}), std::vector<int>(callerOrder.begin(), callerOrder.begin() + 4));
        EXPECT_EQ(2, pool.workerCount());
    }
    // A run that needs no more than the running workers does not meet the failure.
    BlockLog small(3);
    EXPECT_FALSE(pool.run(3, small));

    pool.failWorkerStartForTesting(-1);
    BlockLog log(6);
    EXPECT_FALSE(pool.run(6, log));
    EXPECT_TRUE(log.eachRanOnce());
    EXPECT_EQ(5, pool.workerCount());
    EXPECT_EQ(8, pool.threadsStarted());  // 5 at first, workers 3 to 5 once more
}

TEST(WorkerPool, FailingFirstWorkerLeavesEverythingToTheCaller) {
    WorkerPool pool;
    pool.failWorkerStartForTesting(1);
    BlockLog log(4);
    const WorkerPool::StartFailure failure = pool.run(4, log);
    EXPECT_EQ(1, failure.worker);
    EXPECT_TRUE(log.eachRanOnce());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::this_thread::get_id(), log.threads[k]);
    EXPECT_EQ(0, pool.threadsStarted());
    EXPECT_EQ(0, pool.blocksPosted());
}

// A block that starts a run on its own pool finds it busy and runs that inner run
// itself instead of waiting for the pool forever (the run is made on a thread joined with a
// bound, so a wait for the pool fails instead of hanging).
TEST(WorkerPool, RunFromInsideABlockRunsOnItsThread) {
    WorkerPool pool;
    std::vector<std::vector<std::thread::id>> inner(3);
    std::vector<std::thread::id> outer(3);
    auto block = [&](int k) {
        outer[k] = std::this_thread::get_id();
        std::vector<std::thread::id> &mine = inner[k];
        mine.assign(4, std::thread::id());
        auto innerBlock = [&mine](int j) { mine[j] = std::this_thread::get_id(); };
        EXPECT_FALSE(pool.run(4, innerBlock));
    };
    testwait::runOnOtherThread([&] { pool.run(3, block); }, "run");
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(outer[k], inner[k][j]) << k << " " << j;
}

// Two threads running jobs on one pool at once: every block of every job runs once.
TEST(WorkerPool, ConcurrentCallersAllFinish) {
    WorkerPool pool;
    std::atomic<int> badRuns{0};
    auto caller = [&pool, &badRuns] {
        for (int run = 0; run < 300; ++run) {
            BlockLog log(4);
            pool.run(4, log);
            if (!log.eachRanOnce())
                badRuns.fetch_add(1);
        }
    };
    testwait::BoundedThread a(caller, "first caller"), b(caller, "second caller");
    a.join();
    b.join();
    EXPECT_EQ(0, badRuns.load());
    EXPECT_LE(pool.threadsStarted(), 3);
}

// An exception from the caller's block comes back to the caller after the workers'
// blocks that had started, which still read the caller's data, have finished; the
// blocks no worker had taken are dropped.
TEST(WorkerPool, ExceptionOfTheCallersBlockWaitsForTheWorkers) {
    WorkerPool pool;
    BlockLog warm(4);
    pool.run(4, warm);
    for (int run = 0; run < 10; ++run) {
        std::vector<std::atomic<int>> started(4), finished(4);
        auto block = [&](int k) {
            started[k].store(1);
            if (k == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(run % 2 == 0 ? 0 : 5));
                throw std::runtime_error("block 0");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            finished[k].store(1);
        };
        EXPECT_THROW(pool.run(4, block), std::runtime_error);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(started[k].load(), finished[k].load()) << "run " << run << " block " << k;
    }
    BlockLog log(4);
    EXPECT_FALSE(pool.run(4, log));  // the pool is usable afterwards
    EXPECT_TRUE(log.eachRanOnce());
}

// A child made by fork() has the pool's memory but not its threads: its runs compute
// every block on its own thread, and its exit neither joins nor waits for the parent's
// workers (an alarm turns a hang into a failure).  The parent's pool goes on working.
TEST(WorkerPool, ForkedChildRunsOnItsOwnThreadAndExitsCleanly) {
    std::unique_ptr<WorkerPool> pool(new WorkerPool);
    // Blocks long enough for every worker to be through its start (a thread that is
    // still being set up may hold locks of the allocator, which the child inherits).
    auto slow = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    for (int run = 0; run < 3; ++run) {
        pool->run(4, slow);
        WorkerPool::process().run(4, slow);  // the process pool: destroyed at the child's exit
    }
    ASSERT_EQ(3, pool->workerCount());
    std::cout.flush();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        const std::thread::id self = std::this_thread::get_id();
        BlockLog log(4);
        int code = pool->run(4, log) ? 2 : 0;
        for (int k = 0; k < 4; ++k)
            if (log.runs[k].load() != 1 || log.threads[k] != self)
                code = 3;
        pool.reset();
        std::exit(code);
    }
    int status = 0;
    ASSERT_TRUE(testwait::waitForChild(child, std::chrono::minutes(1), status))
        << "the forked child did not end within a minute: killed";
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    BlockLog log(4);
    EXPECT_FALSE(pool->run(4, log));
    EXPECT_TRUE(log.eachRanOnce());
    EXPECT_EQ(3, pool->threadsStarted());
}

TEST(WorkerPool, ProcessPoolIsOneObject) {
    EXPECT_EQ(&WorkerPool::process(), &WorkerPool::process());
    EXPECT_EQ(&WorkerPool::background(), &WorkerPool::background());
    EXPECT_NE(&WorkerPool::process(), &WorkerPool::background());
}

// A background run goes on while its starter works and while the process pool makes runs of
// its own; every block runs once, none on the starter, and wait() returns when all are done.
TEST(WorkerPool, BackgroundRunGoesOnBesideTheCaller) {
    std::atomic<bool> release{false};
    BlockLog log(4);
    auto block = [&](int k) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        log(k);
    };
    // A run made on the starter would wait for it forever: the starter is a thread joined with
    // a bound.
    testwait::runOnOtherThread([&] {
        Platform::BackgroundRun run(WorkerPool::background(), 4, block);
        // The blocks wait for the caller, so the run cannot be made on it.
        BlockLog beside(3);
        WorkerPool::process().run(3, beside);
        EXPECT_TRUE(beside.eachRanOnce());
        release = true;
        run.wait();
        EXPECT_TRUE(log.eachRanOnce());
        for (int k = 0; k < 4; ++k)
            EXPECT_NE(log.threads[k], std::this_thread::get_id()) << k;
    }, "starter");
}

#ifdef __linux__
// The processor count is the CPU set the process may use, not the machine's.
TEST(System, ProcessorCountFollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
    EXPECT_EQ(CPU_COUNT(&saved), Platform::processorCount());
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            allowed.push_back(cpu);
    for (std::size_t n = 1; n <= allowed.size() && n <= 2; ++n) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t i = 0; i < n; ++i)
            CPU_SET(allowed[i], &set);
        ASSERT_EQ(0, sched_setaffinity(0, sizeof set, &set));
        EXPECT_EQ(static_cast<int>(n), Platform::processorCount());
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof saved, &saved));
}
#endif
