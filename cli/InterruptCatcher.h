#pragma once
// Ctrl+C while a transfer is shown cancels it as the dialog's Cancel button does, instead of
// ending the tool halfway; released, Ctrl+C does what it did before.
#include "link/WaitingTransferView.h"

class InterruptCatcher {
  public:
    InterruptCatcher() = default;
    ~InterruptCatcher() { Release(); }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Ctrl+C asks this view to cancel from now on.
    void Catch(kalix::TWaitingTransferView& view);
    void Release();

  private:
    bool catching_ = false;
};
