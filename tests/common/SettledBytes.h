#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "sim/VirtualCalculator.h"

// What the PC has sent, once the terminal has handed over its last byte: the kernel moves a
// byte across a pseudo-terminal a moment after the write that sent it, so a count read as soon
// as the PC's side returns can miss its final acknowledgement.
inline std::uint64_t SettledBytes(const sim::VirtualCalculator& calc) {
    for (std::uint64_t before = calc.BytesReceived();;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::uint64_t now = calc.BytesReceived();
        if (now == before) return now;
        before = now;
    }
}
