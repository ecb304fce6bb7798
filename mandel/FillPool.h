#pragma once
// Threads that live as long as their owner and share each piece of work with the thread that
// asks for it: the pieces go, one at a time, to whichever thread is free, so no thread waits
// long on another's last piece and no thread is started per picture.
#include <atomic>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace dib {

class TFillPool {
  public:
    // At what priority the pool's threads run: that of an ordinary thread, or that of a render
    // (as high as the system grants, see ThreadPriority.h).
    enum class TPriority { Normal, Render };

    // Threads in all, the caller's included; 0: as many as this process may run on at once, at
    // most kMostThreads. Where the system refuses threads, fewer; at worst the caller alone.
    explicit TFillPool(unsigned Threads = 0, TPriority Priority = TPriority::Normal);
    ~TFillPool();
    TFillPool(const TFillPool&) = delete;
    TFillPool& operator=(const TFillPool&) = delete;

    static constexpr unsigned kMostThreads = 16;

    unsigned Threads() const { return unsigned(workers_.size()) + 1; }

    // Calls Piece(0) to Piece(Pieces - 1), each once, on this thread and the pool's; returns
    // once all have returned. One caller at a time; Piece must not throw.
    template <typename F>
    void Run(int32_t Pieces, F&& Piece) {
        using TPiece = std::remove_reference_t<F>;
        RunPieces(
            Pieces, [](void* piece, int32_t i) { (*static_cast<TPiece*>(piece))(i); },
            const_cast<void*>(static_cast<const void*>(&Piece)));
    }

  private:
    using TPieceCall = void (*)(void* Piece, int32_t Index);

    void RunPieces(int32_t Pieces, TPieceCall Call, void* Piece);
    void TakePieces();
    void WakeMore();
    void Work(unsigned Thread, TPriority Priority);

    // The job in hand: the generation in the high half, the next piece to take in the low. A
    // thread takes a piece by moving the low half on, which fails once a new job has begun:
    // a late thread never runs a piece of a job it did not see start. Between jobs the ticket
    // is closed, its low half above any count.
    std::atomic<uint64_t> ticket_{0};
    std::atomic<TPieceCall> call_{nullptr};
    std::atomic<void*> piece_{nullptr};
    std::atomic<int32_t> pieces_{0};
    std::atomic<int32_t> finished_{0};
    // The caller's count of jobs shared; per thread what it sleeps on, a count of its wakes;
    // and the next thread to wake for the job in hand.
    uint32_t generation_ = 0;
    struct alignas(64) TWake {
        std::atomic<uint32_t> count{0};
    };
    std::vector<TWake> wakes_;
    std::atomic<unsigned> nextToWake_{1};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

}  // namespace dib
