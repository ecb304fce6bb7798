#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

// Milliseconds on a steady clock; wraps like the 32-bit tick count it stands in for.
inline std::uint32_t GetTickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
