#include "platform/Cancel.h"

#include <utility>

namespace platform {
namespace {

thread_local std::stop_token current;

}  // namespace

CancelScope::CancelScope(std::stop_token token)
    : previous_(std::exchange(current, std::move(token))) {}

CancelScope::~CancelScope() {
    current = std::move(previous_);
}

std::stop_token CurrentStopToken() {
    return current;
}

void ThrowIfCancelled() {
    if (current.stop_requested()) throw OperationCancelled();
}

}  // namespace platform
