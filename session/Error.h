#pragma once
// The one error of a session: a kind that a front end can act on, the sentence for the user and
// the system's own words where the system gave some. Front ends format it (ui/ErrorReport,
// cli/FailureText); nothing branches on the text.
#include <exception>
#include <stdexcept>
#include <string>

namespace kalix::session {

enum class ErrorKind {
    NoSuchPort,      // the port does not exist
    NoPermission,    // the user may not open it
    PortBusy,        // another program holds it
    NotASerialLine,  // the path is no serial line
    NoAnswer,        // the port opened but no calculator answered
    LineLost,        // the device went away during an operation
    Connection,      // the exchange failed on the line (no acknowledgement, bad frames)
    Refused,         // a rule refused it before anything was sent (a name, a missing object)
    Exists,          // refused: the name is in use and replacing was not asked for
    FolderNotEmpty,  // refused: a folder to delete holds something and that was not asked for
    NotDone,         // the calculator took the command but its effect is not there
    Incomplete,      // refused: the backup was cut short and a partial one was not accepted
    Cancelled,       // the user cancelled it
    PcFile,          // a file or folder on this computer
    Other,
};

class Error : public std::runtime_error {
  public:
    // `framed`: the window shows the text as "Error (TEXT)", as the link's own failures read.
    Error(ErrorKind kind, std::string text, bool framed = true, std::string systemText = {});

    ErrorKind Kind() const { return kind_; }
    // The sentence for the user, UTF-8, without any frame.
    const std::string& Text() const { return text_; }
    bool Framed() const { return framed_; }
    // The operating system's words, when it gave some (also part of Text()).
    const std::string& SystemText() const { return systemText_; }

  private:
    ErrorKind kind_;
    std::string text_;
    bool framed_;
    std::string systemText_;
};

// Raises a refusal (Refused unless another kind is given): nothing was sent.
[[noreturn]] void Refuse(const std::string& text, ErrorKind kind = ErrorKind::Refused);

// The session's error for whatever an operation raised: link, platform and backup exceptions
// get their kind, a cancel becomes Cancelled.
Error ErrorOf(const std::exception_ptr& raised);

}  // namespace kalix::session
