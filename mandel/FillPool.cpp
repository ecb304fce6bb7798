#include "mandel/FillPool.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>

#include "mandel/ThreadPriority.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace dib {

namespace {

// How long the caller spins on the last pieces before it sleeps: they are being worked on and
// most end within microseconds, while waking a sleeping thread can take far longer.
constexpr std::chrono::microseconds kFinishSpin{500};
// The low half of a ticket that no count of pieces reaches.
constexpr uint32_t kClosed = 0xFFFFFFFF;

unsigned Processors() {
#if defined(__linux__)
    // The processors this process may run on (taskset, cgroups), not all the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

TFillPool::TFillPool(unsigned Threads, TPriority Priority)
    : wakes_(std::clamp(Threads > 0 ? Threads : Processors(), 1u, kMostThreads)) {
    workers_.reserve(wakes_.size() - 1);
    for (unsigned i = 1; i < wakes_.size(); ++i) {
        try {
            workers_.emplace_back([this, i, Priority] { Work(i, Priority); });
        } catch (const std::system_error&) {
            break;  // fewer threads: every piece still gets done
        }
    }
}

TFillPool::~TFillPool() {
    stopping_.store(true, std::memory_order_relaxed);
    for (unsigned i = 1; i < Threads(); ++i) {
        wakes_[i].count.fetch_add(1, std::memory_order_release);
        wakes_[i].count.notify_one();
    }
    for (auto& t : workers_) t.join();
}

void TFillPool::WakeMore() {
    // Each thread awake wakes two more, whichever are next: the cost of waking is spread over
    // the threads, the last starts a few wakes after the first, and one thread slow to come
    // holds up no others. A wake only ever moves a count on, so a late one from the last job
    // wakes a thread for nothing but never puts one to sleep.
    for (int i = 0; i < 2; ++i) {
        const unsigned next = nextToWake_.fetch_add(1, std::memory_order_relaxed);
        if (next >= Threads()) return;
        wakes_[next].count.fetch_add(1, std::memory_order_release);
        wakes_[next].count.notify_one();
    }
}

void TFillPool::Work(unsigned Thread, TPriority Priority) {
    // The pool's threads do nothing but pieces and sleep in between, so a priority held for
    // their whole life is held exactly while they work.
    std::optional<TRenderPriority> raised;
    if (Priority == TPriority::Render) raised.emplace();
    std::atomic<uint32_t>& wake = wakes_[Thread].count;
    uint32_t seen = 0;
    for (;;) {
        wake.wait(seen, std::memory_order_acquire);
        seen = wake.load(std::memory_order_acquire);
        if (stopping_.load(std::memory_order_relaxed)) return;
        WakeMore();
        TakePieces();
    }
}

void TFillPool::TakePieces() {
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        // Read before the ticket is taken: a job that began since makes the exchange fail. A new
        // count is seen only with the closed ticket that came before it.
        const auto pieces = uint32_t(pieces_.load(std::memory_order_acquire));
        const TPieceCall call = call_.load(std::memory_order_relaxed);
        void* const piece = piece_.load(std::memory_order_relaxed);
        const auto next = uint32_t(ticket);
        if (next >= pieces) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire,
                                           std::memory_order_acquire))
            continue;
        call(piece, int32_t(next));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == int32_t(pieces))
            finished_.notify_one();
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void TFillPool::RunPieces(int32_t Pieces, TPieceCall Call, void* Piece) {
    if (Pieces <= 0) return;
    if (Pieces == 1 || workers_.empty()) {
        for (int32_t i = 0; i < Pieces; ++i) Call(Piece, i);
        return;
    }
    // Every piece of the last job has finished, but a thread may still hold its spent ticket:
    // closed first, that ticket takes nothing of what follows.
    ticket_.store(uint64_t(generation_) << 32 | kClosed, std::memory_order_relaxed);
    call_.store(Call, std::memory_order_relaxed);
    piece_.store(Piece, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    pieces_.store(Pieces, std::memory_order_release);
    ++generation_;
    nextToWake_.store(1, std::memory_order_relaxed);
    ticket_.store(uint64_t(generation_) << 32, std::memory_order_release);
    WakeMore();

    TakePieces();
    const auto spinUntil = std::chrono::steady_clock::now() + kFinishSpin;
    bool spinning = true;
    for (int spins = 1;; ++spins) {
        const int32_t finished = finished_.load(std::memory_order_acquire);
        if (finished == Pieces) return;
        if (spinning && spins % 64 == 0) spinning = std::chrono::steady_clock::now() < spinUntil;
        if (spinning)
            SpinPause();
        else
            finished_.wait(finished, std::memory_order_acquire);
    }
}

}  // namespace dib
