#pragma once
// A bad line in one direction: every bit flips with a probability of its own, and now and then
// a byte is lost or arrives twice, as when a receiver loses or finds a start bit. Seeded, so
// that a run can be replayed: the same bytes sent meet the same faults.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace sim {

struct NoiseOptions {
    double bitErrorRate = 0;  // per bit; 0: a clean line
    std::uint64_t seed = 0;
    // Which of several lines of one seed this is (the calculator's number in a class set): each
    // line and direction has a stream of its own.
    unsigned stream = 0;
};

// Besides its flipped bits, a byte slips (is lost or arrives twice, half each) as often as one
// given bit of it flips: one fault in nine is a slip.
inline constexpr double kSlipsPerBitError = 1.0;

class LineNoise {
  public:
    enum class Direction : unsigned { ToPc = 0, FromPc = 1 };
    LineNoise(const NoiseOptions& options, Direction direction);

    bool Quiet() const { return rate_ <= 0; }
    // What arrives at the far end of the line when `sent` goes in.
    std::string Pass(std::string_view sent);

  private:
    std::int64_t NextGap(std::geometric_distribution<std::int64_t>& gap);

    double rate_;
    std::mt19937_64 random_;
    std::geometric_distribution<std::int64_t> bitGap_;   // clean bits before the next flip
    std::geometric_distribution<std::int64_t> slipGap_;  // clean bytes before the next slip
    std::int64_t bitsToFlip_ = 0;
    std::int64_t bytesToSlip_ = 0;
};

}  // namespace sim
