// The pool of threads that shares the Mandelbrot fill: every piece once, side by side, on threads
// that live as long as the pool, at the priority asked for.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mandel/FillPool.h"
#include "mandel/ThreadPriority.h"

namespace {

int ThreadsOfThisProcess() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

int NiceOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Each piece counts its calls as it ends, and those of the pool's own threads; after the run
// every count must be 1. A piece lasts a little, so that the pool's threads take part.
int ExpectEveryPieceOnce(dib::TFillPool& pool, int32_t pieces, const std::string& name) {
    std::vector<std::atomic<int>> calls(static_cast<size_t>(pieces));
    std::atomic<int> byPool{0};
    const auto caller = std::this_thread::get_id();
    pool.Run(pieces, [&](int32_t i) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
        while (std::chrono::steady_clock::now() < until) {
        }
        if (std::this_thread::get_id() != caller) byPool.fetch_add(1);
        calls[size_t(i)].fetch_add(1);
    });
    for (int32_t i = 0; i < pieces; ++i)
        EXPECT_EQ(calls[size_t(i)].load(), 1) << name << " piece " << i;
    return byPool.load();
}

// Runs one piece per thread of the pool, each calling Work and then waiting for all the others
// to have started: true only when every thread of the pool held a piece at once.
template <typename F>
bool RunSideBySide(dib::TFillPool& pool, F&& Work) {
    const unsigned threads = pool.Threads();
    std::mutex mutex;
    std::condition_variable changed;
    unsigned started = 0;
    bool allAtOnce = true;
    pool.Run(int32_t(threads), [&](int32_t) {
        Work();
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == threads; }))
            allAtOnce = false;
    });
    return allAtOnce;
}

}  // namespace

TEST(FillPool, RunsEveryPieceOnce) {
    struct TCase {
        unsigned threads;
        int32_t pieces;
    };
    const TCase cases[] = {{1, 0}, {1, 5},    {4, 0},  {4, 1},    {4, 3},
                           {4, 4}, {4, 1000}, {16, 7}, {3, 20000}};
    for (const TCase& c : cases) {
        dib::TFillPool pool(c.threads);
        EXPECT_EQ(pool.Threads(), c.threads);
        ExpectEveryPieceOnce(pool, c.pieces,
                             std::to_string(c.threads) + " threads, " + std::to_string(c.pieces));
    }
}

TEST(FillPool, JobAfterJobNoPieceLostOrRepeated) {
    // Jobs of changing sizes one after another, so that a thread still leaving one job meets the
    // start of the next: it must take no piece of a job it did not see begin, and lose none.
    dib::TFillPool pool(4);
    int byPool = 0;
    for (int job = 0; job < 3000 && !HasFailure(); ++job)
        byPool += ExpectEveryPieceOnce(pool, 1 + job % 9, "job " + std::to_string(job));
    EXPECT_GT(byPool, 0);
}

TEST(FillPool, EndsRightAfterAJob) {
    // Threads still being woken for the last job when the pool ends must end too.
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        dib::TFillPool pool(4);
        ExpectEveryPieceOnce(pool, 2 + i % 3, "pool " + std::to_string(i));
    }
}

TEST(FillPool, PiecesRunSideBySide) {
    dib::TFillPool pool(4);
    std::atomic<int> calls{0};
    EXPECT_TRUE(RunSideBySide(pool, [&] { calls.fetch_add(1); }));
    EXPECT_EQ(calls.load(), 4);
}

TEST(FillPool, StartsNoThreadPerJob) {
    const int before = ThreadsOfThisProcess();
    dib::TFillPool pool(5);
    const int idle = ThreadsOfThisProcess();
    EXPECT_EQ(idle, before + 4);
    for (int job = 0; job < 20; ++job) {
        std::atomic<int> most{0};
        pool.Run(50, [&](int32_t) {
            const int now = ThreadsOfThisProcess();
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
        });
        ASSERT_EQ(most.load(), idle) << "job " << job;
    }
    EXPECT_EQ(ThreadsOfThisProcess(), idle);
}

TEST(FillPool, AsManyThreadsAsTheProcessMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, chosen = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++chosen;
    ASSERT_EQ(CPU_COUNT(&two), 2) << "the suite needs two processors";
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned onTwo = dib::TFillPool().Threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(onTwo, 2u);
    EXPECT_EQ(dib::TFillPool(100).Threads(), dib::TFillPool::kMostThreads);
}

TEST(FillPool, ThreadsRunAtThePriorityAskedFor) {
    const int normal = NiceOfThisThread();
    int render;
    {
        const TRenderPriority raised;
        render = NiceOfThisThread();
    }
    const std::map<dib::TFillPool::TPriority, int> expected = {
        {dib::TFillPool::TPriority::Normal, normal}, {dib::TFillPool::TPriority::Render, render}};
    for (const auto& [priority, nice] : expected) {
        dib::TFillPool pool(3, priority);
        const pid_t caller = static_cast<pid_t>(syscall(SYS_gettid));
        std::mutex mutex;
        std::map<pid_t, int> workers;
        ASSERT_TRUE(RunSideBySide(pool, [&] {
            const auto tid = static_cast<pid_t>(syscall(SYS_gettid));
            std::lock_guard<std::mutex> lock(mutex);
            if (tid != caller) workers[tid] = NiceOfThisThread();
        }));
        EXPECT_EQ(workers.size(), 2u);
        for (const auto& [tid, value] : workers) EXPECT_EQ(value, nice) << "thread " << tid;
        EXPECT_EQ(NiceOfThisThread(), normal);  // the caller's own is left alone
    }
}
