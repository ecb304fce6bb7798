/*
 * Lets a worker thread run calls on the thread that started it. Start remembers the starter's
 * queue; Synchronize puts a pointer to its PendingCall there and sleeps, and the owner runs the
 * call in CheckSynchronize, called directly or through WaitFor, and reports back. The queue's
 * mutex guards the list, the wake-up function and the done flags. An owner that stops serving its
 * queue leaves its workers blocked in Synchronize.
 */
#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {

// Lives on the stack of the worker inside Synchronize, which waits for done before it returns;
// that keeps the queued pointer valid.
struct PendingCall {
    const std::function<void()>* call;
    std::exception_ptr error;
    bool done = false;
};

// The synchronized calls waiting for one thread: each thread serves the threads it started,
// so that several workers (one per calculator line) each serve their own transfers.
struct SyncQueue {
    std::mutex mutex;
    std::condition_variable arrived;  // a call was queued, or a thread finished
    std::condition_variable served;   // a call finished
    std::deque<PendingCall*> calls;
    std::function<void()> wakeUp;
};

namespace {

// Shared ownership lets a worker go on using the queue of an owner whose thread has already ended.
const std::shared_ptr<SyncQueue>& ThisThreadsQueue() {
    thread_local const std::shared_ptr<SyncQueue> queue = std::make_shared<SyncQueue>();
    return queue;
}

std::thread::id& MainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
// Take the loading thread's id during static initialisation.
const std::thread::id kLoadedOn = MainThreadId();

}  // namespace

void MarkMainThread() {
    MainThreadId() = std::this_thread::get_id();
}
bool IsMainThread() {
    return std::this_thread::get_id() == MainThreadId();
}

void SetSynchronizeWakeUp(std::function<void()> wakeUp) {
    SyncQueue& q = *ThisThreadsQueue();
    std::lock_guard lock(q.mutex);
    q.wakeUp = std::move(wakeUp);
}

bool CheckSynchronize(std::chrono::milliseconds wait) {
    SyncQueue& q = *ThisThreadsQueue();
    std::unique_lock lock(q.mutex);
    if (q.calls.empty() && wait.count() > 0)
        q.arrived.wait_for(lock, wait, [&] { return !q.calls.empty(); });
    bool ran = false;
    while (!q.calls.empty()) {
        PendingCall* pending = q.calls.front();
        q.calls.pop_front();
        // The lock is released while the call runs, so that other workers can queue theirs
        // meanwhile.
        lock.unlock();
        try {
            (*pending->call)();
        } catch (...) {
            // Kept for Synchronize to raise in the worker; the owner's loop goes on with the next
            // call.
            pending->error = std::current_exception();
        }
        lock.lock();
        pending->done = true;
        ran = true;
        q.served.notify_all();
    }
    return ran;
}

TThread::~TThread() {
    if (thread_.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TThread::Start() {
    owner_ = ThisThreadsQueue();
    ownerId_ = std::this_thread::get_id();
    thread_ = std::thread([this] {
        Execute();
        finished_ = true;
        // Wake an owner that waits in WaitFor.
        std::lock_guard lock(owner_->mutex);
        owner_->arrived.notify_all();
    });
}

void TThread::WaitFor() {
    // Joining at once would deadlock with a worker waiting in Synchronize, so the owner serves
    // calls in waits of at most 20 ms until finished_ is set.
    if (std::this_thread::get_id() == ownerId_) {
        while (!finished_) CheckSynchronize(std::chrono::milliseconds(20));
    }
    if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& call) {
    if (std::this_thread::get_id() == ownerId_) {
        call();
        return;
    }
    SyncQueue& q = *owner_;
    PendingCall pending{&call, nullptr, false};
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(&pending);
        wakeUp = q.wakeUp;
        q.arrived.notify_all();
    }
    // Called from a copy and after the lock is released, so the function may take the queue's lock
    // itself.
    if (wakeUp) wakeUp();
    std::unique_lock lock(q.mutex);
    q.served.wait(lock, [&] { return pending.done; });
    if (pending.error) std::rethrow_exception(pending.error);
}

}  // namespace platform
