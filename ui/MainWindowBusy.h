#pragma once
// Internal helpers of MainWindow's source files.
#include <utility>

#include "ui/MainWindow.h"

// Marks an operation on the line; while one runs the window takes no new command.
class MainWindow::TBusy {
  public:
    explicit TBusy(MainWindow& form) : form_(form) {
        if (form_.busy_++ == 0) form_.SetBusy(true);
    }
    ~TBusy() {
        if (--form_.busy_ == 0) form_.SetBusy(false);
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    MainWindow& form_;
};

// Runs a clean-up step when the scope ends, also when an error leaves it.
template <class Step>
class TFinally {
  public:
    explicit TFinally(Step step) : step_(std::move(step)) {}
    ~TFinally() { step_(); }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

  private:
    Step step_;
};
