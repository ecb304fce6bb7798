#pragma once
// What the command-line tool shows of a session's work on standard error: a progress bar with
// bytes, percent and rate for each transfer when standard error is a terminal, the status and
// report texts with -v, and for a whole job (a backup, a restore) its own line instead of a bar
// per object. Every call comes on the tool's thread, through the session's Deliver.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "backup/JobProgress.h"
#include "session/Session.h"

class TTerminalProgressView {
  public:
    TTerminalProgressView(std::ostream& err, bool verbose, bool drawBar);
    ~TTerminalProgressView();
    TTerminalProgressView(const TTerminalProgressView&) = delete;
    TTerminalProgressView& operator=(const TTerminalProgressView&) = delete;

    // The session's reports, bound to this view, which must outlive the session.
    kalix::session::Observer Observer();

    bool DrawsBar() const { return drawBar_; }
    // While a job runs, its progress goes to `job` and its transfers draw no bar of their own;
    // nullptr ends that.
    void ShowJob(kalix::backup::IJobProgress* job) { job_ = job; }
    // How many transfers have started so far, to tell which of an operation's was under way.
    int TransfersStarted() const { return started_; }
    // The operation that ran the last transfer ended: only its outcome tells whether that
    // transfer succeeded (a block that failed once may still arrive), and a success ends the
    // bar at 100 %.
    void OperationEnded(bool succeeded);
    // Ends a bar's line, so that other text starts on a line of its own.
    void EndLine();
    // What the line cost each transfer so far, in order.
    const std::vector<kalix::session::TransferCounts>& Counted() const { return counted_; }

  private:
    void Status(const std::string& text);
    void Started(const std::string& caption);
    void Reported(const kalix::session::TransferReport& report);
    void Ended(bool completed);
    void Count(const kalix::session::TransferCounts& counts);
    void Finish(bool succeeded);
    bool Bar() const { return drawBar_ && !job_; }
    void DrawBar(int position, int total);
    // "Copying FastLib [####   ] 2048/3810 bytes  53% 1024 bytes/s", without the line's end.
    std::string ProgressLine(int position, int total, bool withBar) const;

    std::ostream& err_;
    bool verbose_;
    bool drawBar_;
    kalix::backup::IJobProgress* job_ = nullptr;
    bool barShown_ = false;
    std::size_t barLength_ = 0;  // of the bar's line as last drawn
    std::string caption_;
    int started_ = 0;
    bool unfinished_ = false;  // the last transfer came to its end; its outcome is not known yet
    int total_ = 0;            // of the last progress report
    long long startMs_ = 0;
    long long endMs_ = 0;  // when the transfer ended; 0 while it runs
    std::vector<kalix::session::TransferCounts> counted_;
};

// Writes to `err`, the tool's standard error; draws the bar only when standard error is a
// terminal and quiet is not asked for.
std::unique_ptr<TTerminalProgressView> MakeTerminalProgressView(std::ostream& err, bool verbose,
                                                                bool quiet);
