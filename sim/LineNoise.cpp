#include "sim/LineNoise.h"

#include <algorithm>
#include <limits>

namespace sim {
namespace {

// A geometric distribution needs 0 < p < 1; a clean line never asks it for a gap.
double Usable(double p) {
    return std::clamp(p, std::numeric_limits<double>::min(), 0.999999);
}

std::mt19937_64 Seeded(const NoiseOptions& options, LineNoise::Direction direction) {
    std::seed_seq seq{static_cast<std::uint32_t>(options.seed),
                      static_cast<std::uint32_t>(options.seed >> 32), options.stream,
                      static_cast<unsigned>(direction)};
    return std::mt19937_64(seq);
}

}  // namespace

LineNoise::LineNoise(const NoiseOptions& options, Direction direction)
    : rate_(options.bitErrorRate),
      random_(Seeded(options, direction)),
      bitGap_(Usable(options.bitErrorRate)),
      slipGap_(Usable(options.bitErrorRate * kSlipsPerBitError)) {
    if (Quiet()) return;
    bitsToFlip_ = NextGap(bitGap_);
    bytesToSlip_ = NextGap(slipGap_);
}

std::int64_t LineNoise::NextGap(std::geometric_distribution<std::int64_t>& gap) {
    return gap(random_);
}

std::string LineNoise::Pass(std::string_view sent) {
    if (Quiet()) return std::string(sent);
    std::string out;
    out.reserve(sent.size() + 8);
    for (const char c : sent) {
        auto byte = static_cast<unsigned char>(c);
        // Gaps are drawn from fault to fault, so a clean stretch costs no draw per bit.
        while (bitsToFlip_ < 8) {
            byte ^= static_cast<unsigned char>(1u << bitsToFlip_);
            bitsToFlip_ += 1 + NextGap(bitGap_);
        }
        bitsToFlip_ -= 8;
        if (bytesToSlip_-- > 0) {
            out.push_back(static_cast<char>(byte));
            continue;
        }
        bytesToSlip_ = NextGap(slipGap_);
        if (std::bernoulli_distribution(0.5)(random_)) out.append(2, static_cast<char>(byte));
        // else the byte is lost
    }
    return out;
}

}  // namespace sim
