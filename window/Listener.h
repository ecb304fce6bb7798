#pragma once
// What the window core tells its view. Every call comes on the view's thread (the core runs on
// it, and the session's results reach it through the view's Deliver). A view answers a change
// by reading the core's state again: it keeps no copy of its own to decide from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "session/Session.h"

namespace kalix::window {

// What changed, as bits: a view redraws the parts named.
namespace changed {
inline constexpr unsigned kConnection = 1u << 0;  // connection state, version, port found
inline constexpr unsigned kFolder = 1u << 1;      // the folder shown, its state and rows
inline constexpr unsigned kTree = 1u << 2;        // a folder's listing the tree is built from
inline constexpr unsigned kSelection = 1u << 3;
inline constexpr unsigned kStatus = 1u << 4;      // status, memory, walk and wait texts
inline constexpr unsigned kOperations = 1u << 5;  // the session's queue
inline constexpr unsigned kQuestion = 1u << 6;    // a question is up, or answered
inline constexpr unsigned kCommands = 1u << 7;    // some command's enabled state
inline constexpr unsigned kCheck = 1u << 8;       // the check after a failed attempt
inline constexpr unsigned kAll = ~0u;
}  // namespace changed

class Listener {
  public:
    virtual ~Listener() = default;
    // `what`: bits of `changed`.
    virtual void Changed(unsigned what) = 0;
    // A failure the user is to hear of (a message box); the status text already shows it.
    virtual void Failed(const session::Error& error) = 0;
    // Transfers of one object, and the progress of a job; a view shows them in its job window.
    virtual void TransferStarted(const std::string& caption) { (void)caption; }
    virtual void TransferReport(const session::TransferReport& report) { (void)report; }
    virtual void TransferEnded(bool succeeded) { (void)succeeded; }
    virtual void JobProgress(const backup::TJobProgress& progress) { (void)progress; }
    // A job of the backup layer (a backup, a restore, a folder's copy) has started as the
    // session's operation `id`: the view shows its window, which JobProgress feeds, until
    // JobEnded.
    virtual void JobStarted(std::uint64_t id, const std::string& what) {
        (void)id;
        (void)what;
    }
    virtual void JobEnded(std::uint64_t id) { (void)id; }
    // The link's own status text (also in StatusText()).
    virtual void LinkText(const std::string& text) { (void)text; }
    // A folder made by NewFolder is shown at this row: the view opens its name for editing.
    virtual void NameNewFolder(std::size_t row) { (void)row; }
    // The last operation the core waited on has ended and its result is shown.
    virtual void Idle() {}
};

}  // namespace kalix::window
