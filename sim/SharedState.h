#pragma once
// What the server thread and the owner's thread share, behind one lock.
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/Tree.h"
#include "sim/VirtualCalculator.h"

namespace sim {

struct VirtualCalculator::State {
    explicit State(Options o, Entry home) : options(std::move(o)), tree(std::move(home)) {}

    // True (and counts the occasion) when a fault of this kind is pending and its occasions to
    // pass over first have gone by.
    bool Take(Fault fault) {
        std::lock_guard lock(mutex);
        const auto kind = static_cast<std::size_t>(fault);
        if (faults[kind] <= 0) return false;
        if (spared[kind] > 0) {
            --spared[kind];
            return false;
        }
        --faults[kind];
        return true;
    }

    const Options options;
    mutable std::mutex mutex;
    Tree tree;
    std::vector<std::string> commandTexts;
    std::string commandLetters;  // every command letter served, in order
    std::array<int, kFaultKinds> faults{};
    std::array<int, kFaultKinds> spared{};  // occasions that go right before a pending fault
    std::function<void(const std::string&)> frameHeard;
    std::atomic<bool> lineDropped{false};
    std::atomic<bool> online{true};
};

}  // namespace sim
