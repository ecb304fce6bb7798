#pragma once
// Cancelling an operation wherever it waits. A session binds the stop token of the operation it
// runs to its worker thread; every wait of the clock and every read or write of a line on that
// thread then ends with OperationCancelled soon after a stop is requested.
#include <chrono>
#include <stdexcept>
#include <stop_token>

namespace platform {

class OperationCancelled : public std::runtime_error {
  public:
    OperationCancelled() : std::runtime_error("Cancelled") {}
};

// Binds a stop token to the calling thread for its lifetime; scopes nest, the inner one wins.
class CancelScope {
  public:
    explicit CancelScope(std::stop_token token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    std::stop_token token_;
    const std::stop_token* previous_;
};

// The calling thread's token; a default token (never stopped) outside every scope.
std::stop_token CurrentStopToken();
// Raises OperationCancelled when the calling thread's operation was asked to stop.
void ThrowIfCancelled();

// How long a cancellable wait goes without looking at its stop token. Waits poll it rather than
// register a stop callback, whose end can wait for ever on MinGW (its library loses a wake-up).
inline constexpr std::chrono::milliseconds kCancelSlice{10};

}  // namespace platform
