#include "platform/Thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace platform {
namespace {

struct PendingCall {
    const std::function<void()>* call;
    std::exception_ptr error;
    bool done = false;
};

struct SyncQueue {
    std::mutex mutex;
    std::condition_variable arrived;  // a call was queued
    std::condition_variable served;   // a call finished
    std::deque<PendingCall*> calls;
    std::function<void()> wakeUp;
};

SyncQueue& Queue() {
    static SyncQueue q;
    return q;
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
    std::lock_guard lock(Queue().mutex);
    Queue().wakeUp = std::move(wakeUp);
}

bool CheckSynchronize(std::chrono::milliseconds wait) {
    SyncQueue& q = Queue();
    std::unique_lock lock(q.mutex);
    if (q.calls.empty() && wait.count() > 0)
        q.arrived.wait_for(lock, wait, [&] { return !q.calls.empty(); });
    bool ran = false;
    while (!q.calls.empty()) {
        PendingCall* pending = q.calls.front();
        q.calls.pop_front();
        lock.unlock();
        try {
            (*pending->call)();
        } catch (...) {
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
    thread_ = std::thread([this] {
        Execute();
        finished_ = true;
        // Wake a main thread that waits in WaitFor.
        std::lock_guard lock(Queue().mutex);
        Queue().arrived.notify_all();
    });
}

void TThread::WaitFor() {
    if (IsMainThread()) {
        while (!finished_) CheckSynchronize(std::chrono::milliseconds(20));
    }
    if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& call) {
    if (IsMainThread()) {
        call();
        return;
    }
    SyncQueue& q = Queue();
    PendingCall pending{&call, nullptr, false};
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(&pending);
        wakeUp = q.wakeUp;
        q.arrived.notify_all();
    }
    if (wakeUp) wakeUp();
    std::unique_lock lock(q.mutex);
    q.served.wait(lock, [&] { return pending.done; });
    if (pending.error) std::rethrow_exception(pending.error);
}

}  // namespace platform
