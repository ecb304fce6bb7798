/*
 * Keeps a process-wide table of ended sessions whose workers still hold a line. LetGoStarted
 * enters a worker and LetGoDone removes it and wakes the waiters, so each start needs its done, or
 * the wait at exit never ends. One mutex guards the table.
 */
#include "session/LetGo.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Cancel.h"

namespace kalix::session {

namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const void*, std::string> ending;  // owner -> the port it holds
};

// Never destroyed: a worker may let go of its line while the program's statics end.
Registry& TheRegistry() {
    // The static's initialiser runs once, even with several threads, so the exit handler is
    // registered once.
    static Registry* registry = [] {
        auto* r = new Registry;
        std::atexit(AwaitAllLetGo);
        return r;
    }();
    return *registry;
}

bool Holds(const Registry& r, const std::string& port, std::string& held) {
    for (const auto& [owner, p] : r.ending) {
        // An owner without a line blocks nobody here. An empty wanted port matches any held one.
        if (p.empty() || (!port.empty() && p != port)) continue;
        held = p;
        return true;
    }
    return false;
}

}  // namespace

void LetGoStarted(const void* owner, const std::string& port) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.ending[owner] = port;
}

void LetGoDone(const void* owner) {
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        r.ending.erase(owner);
    }
    r.changed.notify_all();
}

void AwaitLetGo(const std::string& port, const std::function<void(const std::string&)>& waiting) {
    Registry& r = TheRegistry();
    std::unique_lock lock(r.mutex);
    bool told = false;
    for (std::string held; Holds(r, port, held);) {
        if (!told && waiting) {
            told = true;
            // Unlocked so that LetGoDone can get in while the callback runs; the table may have
            // changed by then, hence the fresh look before waiting.
            lock.unlock();
            waiting(held);
            lock.lock();
            continue;
        }
        // Polls the stop token: a stop callback's end can wait for ever on MinGW.
        r.changed.wait_for(lock, platform::kCancelSlice);
        if (platform::CurrentStopToken().stop_requested()) throw platform::OperationCancelled();
    }
}

bool LetGoPending() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return !r.ending.empty();
}

void AwaitAllLetGo() {
    Registry& r = TheRegistry();
    std::unique_lock lock(r.mutex);
    // Counts owners without a line too, unlike Holds.
    r.changed.wait(lock, [&] { return r.ending.empty(); });
}

}  // namespace kalix::session
