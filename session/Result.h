#pragma once
// What an operation hands back: its value or its error.
#include <functional>
#include <utility>
#include <variant>

#include "session/Error.h"

namespace kalix::session {

// The value of an operation that brings none.
struct Nothing {};

template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    const T& Value() const { return std::get<0>(v_); }
    T& Value() { return std::get<0>(v_); }
    const Error& Failure() const { return std::get<1>(v_); }

  private:
    std::variant<T, Error> v_;
};

// Called once, on the front end's thread, when the operation has ended.
template <class T>
using Callback = std::function<void(Result<T>)>;

}  // namespace kalix::session
