#pragma once
// Internal helpers of MainWindow's source files.
#include "ui/MainWindow.h"

// Keeps the window busy for a scope of its own (a drop being taken).
class MainWindow::TBusy {
  public:
    explicit TBusy(MainWindow& form) : form_(form) { form_.BeginOperation(); }
    ~TBusy() { form_.EndOperation(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    MainWindow& form_;
};
