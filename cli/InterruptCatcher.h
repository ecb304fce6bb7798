#pragma once
// Ctrl+C for one run of the tool. It only marks the run as interrupted: the tool, waiting for an
// operation of its session, cancels that operation (a transfer ends as the dialog's Cancel
// button ends it: the calculator gets its CANs, a partial file goes) and ends with 130 once it
// has wound down.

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
    // Forgets a Ctrl+C that has been dealt with: the shell goes on after it.
    static void Clear();
#ifndef _WIN32
    // Turns readable when Ctrl+C comes, until Clear: a wait for input polls it beside its own
    // descriptor, since the signal may come while that wait is not yet blocked, or to another
    // thread.
    static int Descriptor();
#endif
};
