#pragma once
// A worker thread in the manner of a VCL thread: it starts at once, polls a stop-request flag,
// and hands calls to the thread that started it synchronously (the worker waits until the call
// returned). That owner serves them while it waits (WaitFor, CheckSynchronize).
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

struct SyncQueue;

class TThread {
  public:
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Blocks until Execute has returned. On the owner's thread it keeps serving synchronized
    // calls meanwhile, so the worker's last reports cannot deadlock.
    void WaitFor();

  protected:
    TThread() = default;
    // Derived constructors call this last: the thread starts at once.
    void Start();
    virtual void Execute() = 0;
    // Runs the call on the owner's thread and waits for it; runs it directly there.
    // An exception of the call is raised here, in the worker.
    void Synchronize(const std::function<void()>& call);

  private:
    std::thread thread_;
    std::shared_ptr<SyncQueue> owner_;
    std::thread::id ownerId_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};

// The main thread is the one that loaded the program, unless another is named with
// MarkMainThread.
void MarkMainThread();
bool IsMainThread();
// The owner's side: runs the synchronized calls of the threads the calling thread started that
// are waiting; with a wait, first waits up to that long for one to arrive. Returns whether any
// call ran.
bool CheckSynchronize(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
// Called from a worker each time it queues a call for the calling thread, so that an event loop
// can wake up and serve it. Set it before starting threads.
void SetSynchronizeWakeUp(std::function<void()> wakeUp);

}  // namespace platform
