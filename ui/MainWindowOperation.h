#pragma once
// Internal helpers of MainWindow's source files: how a session operation's result comes back to
// the window.
#include <utility>

#include "ui/MainWindow.h"

// Keeps the window busy for a scope in which no operation of the line may start: a question
// about what is to be sent is up.
class MainWindow::TBusy {
  public:
    explicit TBusy(MainWindow& form) : form_(form) { form_.BeginOperation(); }
    ~TBusy() { form_.EndOperation(std::nullopt); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    MainWindow& form_;
};

template <class T>
kalix::session::Callback<T> MainWindow::Ended(std::function<void(T&)> done,
                                              std::function<void(const Error&)> failed) {
    BeginOperation();
    return [this, done = std::move(done),
            failed = std::move(failed)](kalix::session::Result<T> result) {
        std::optional<Error> report;
        if (result.Ok()) {
            // A step that starts the next operation keeps the window busy for it.
            Guard([&] { done(result.Value()); });
        } else {
            const Error& error = result.Failure();
            if (NoteFailure(error)) report = error;
            if (failed) Guard([&] { failed(error); });
        }
        EndOperation(report);
    };
}
