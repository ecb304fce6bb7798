#pragma once
// What the server thread and the owner's thread share, behind one lock.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Tree.h"
#include "sim/VirtualCalculator.h"

namespace sim {

struct VirtualCalculator::State {
    explicit State(Options o, Entry home) : options(std::move(o)), tree(std::move(home)) {}

    // True (and counts the occasion) when a fault of this kind is pending.
    bool Take(Fault fault) {
        std::lock_guard lock(mutex);
        int& pending = faults[static_cast<std::size_t>(fault)];
        if (pending <= 0) return false;
        --pending;
        return true;
    }

    const Options options;
    mutable std::mutex mutex;
    Tree tree;
    std::vector<std::string> commandTexts;
    std::array<int, kFaultKinds> faults{};
    std::atomic<bool> lineDropped{false};
    std::atomic<bool> online{true};
};

}  // namespace sim
