#include "platform/Cancel.h"

#include <utility>

namespace platform {
namespace {

// A pointer into the innermost scope, not a token: a thread_local with a destructor corrupts the
// heap of a mingw-w64 build when threads end while others start (several lines at once).
thread_local const std::stop_token* current = nullptr;

}  // namespace

CancelScope::CancelScope(std::stop_token token)
    : token_(std::move(token)), previous_(std::exchange(current, &token_)) {}

CancelScope::~CancelScope() {
    current = previous_;
}

std::stop_token CurrentStopToken() {
    return current ? *current : std::stop_token();
}

void ThrowIfCancelled() {
    if (current && current->stop_requested()) throw OperationCancelled();
}

}  // namespace platform
