#pragma once
// Ctrl+C, SIGTERM and SIGHUP for one run of the tool. They only mark the run as interrupted:
// the tool, waiting for an operation of its session, cancels that operation (a transfer ends as
// the dialog's Cancel button ends it: the calculator gets its CANs, a partial file goes) and
// ends with 128 + the signal's number once it has wound down. Ctrl+C at the shell's prompt ends
// only the command; the other two end the shell too. A second signal before the first was dealt
// with ends the tool at once.
#include <string>

// The exit status of a tool that Ctrl+C ended, as shells report it.
inline constexpr int kInterruptedStatus = 130;

class InterruptCatcher {
  public:
    InterruptCatcher();   // catches the signals from now on
    ~InterruptCatcher();  // they do what they did before
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Whether one of the signals came during this run.
    static bool Interrupted();
    // Whether the one that came ends the whole run, a shell included (SIGTERM, SIGHUP).
    static bool Ending();
    // 128 + the number of the signal that came (130 for Ctrl+C).
    static int ExitStatus();
    // What the tool says as it ends for it: "Interrupted", "Terminated", "Hung up".
    static std::string Text();
    // Forgets a Ctrl+C that has been dealt with: the shell goes on after it. A signal that ends
    // the run is never forgotten.
    static void Clear();
#ifndef _WIN32
    // Turns readable when a signal comes, until Clear: a wait for input polls it beside its own
    // descriptor, since the signal may come while that wait is not yet blocked, or to another
    // thread.
    static int Descriptor();
#endif
};
