/*
 * Tests how calls made on a worker thread are run on the main thread. A worker's Execute hands
 * lambdas to Synchronize, which are served while the test's thread is in WaitFor or
 * CheckSynchronize; an exception thrown by one comes back out of Synchronize in the worker. The
 * workers start in their constructors and are waited for in their destructors.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Reports a few values through Synchronize, then stops.
class Reporter : public platform::TThread {
  public:
    explicit Reporter(int reports) : reports_(reports) { Start(); }
    // Must wait here: servedOn and served, which the lambda writes, are gone before the base
    // destructor runs.
    ~Reporter() override { WaitFor(); }
    std::vector<std::thread::id> servedOn;
    int served = 0;

  protected:
    void Execute() override {
        for (int i = 0; i < reports_ && !Terminated(); ++i)
            Synchronize([this] {
                servedOn.push_back(std::this_thread::get_id());
                ++served;
            });
    }

  private:
    int reports_;
};

class Failing : public platform::TThread {
  public:
    Failing() { Start(); }
    ~Failing() override { WaitFor(); }
    bool caught = false;

  protected:
    void Execute() override {
        try {
            Synchronize([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }
};

}  // namespace

TEST(Thread, WaitForOnTheMainThreadServesEverySynchronizedCall) {
    Reporter r(5);
    r.WaitFor();  // without serving, the worker would block on its first report
    EXPECT_TRUE(r.Finished());
    EXPECT_EQ(r.served, 5);
    for (auto id : r.servedOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(Thread, CheckSynchronizeServesCallsAsTheyCome) {
    Reporter r(3);
    int rounds = 0;
    while (r.served < 3 && rounds++ < 200)
        platform::CheckSynchronize(std::chrono::milliseconds(20));
    EXPECT_EQ(r.served, 3);
}

TEST(Thread, AnExceptionOfTheCallReachesTheWorker) {
    Failing f;
    f.WaitFor();
    EXPECT_TRUE(f.caught);
}

TEST(Thread, WakeUpIsCalledForEachQueuedCall) {
    std::atomic<int> wakes{0};
    platform::SetSynchronizeWakeUp([&] { ++wakes; });
    Reporter r(4);
    r.WaitFor();
    // The hook holds a reference to the local wakes, so it has to be removed before the test
    // returns.
    platform::SetSynchronizeWakeUp(nullptr);
    EXPECT_EQ(wakes.load(), 4);
}
