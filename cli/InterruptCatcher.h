#pragma once
// Ctrl+C for one run of the tool. While a transfer is shown it cancels the transfer as the
// dialog's Cancel button does (the calculator gets its CANs, a partial file goes) and the tool
// ends with 130 once it has wound down; at any other moment the tool ends at once with 130.
#include "link/WaitingTransferView.h"

// The exit status of a tool that Ctrl+C ended, as shells report it.
inline constexpr int kInterruptedStatus = 130;

class InterruptCatcher {
  public:
    InterruptCatcher();   // catches Ctrl+C from now on
    ~InterruptCatcher();  // Ctrl+C does what it did before
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Whether Ctrl+C came during this run.
    static bool Interrupted();
};

// Ctrl+C cancels this view from now on instead of ending the tool; nullptr undoes it.
void CancelOnInterrupt(kalix::TWaitingTransferView* view);
