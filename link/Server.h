#pragma once
// TXModemServer: the one connection to the calculator's XModem server.
#include <functional>
#include <memory>
#include <string>

#include "link/Blocks.h"
#include "link/CalcObject.h"
#include "link/Line.h"
#include "link/TransferView.h"

namespace kalix {

class TTransferThread;

class TXModemServer {
  public:
    using TStatusEvent = std::function<void(TXModemServer& sender, const std::string& text)>;

    // The progress view shown during transfers; without one, transfers run unseen.
    explicit TXModemServer(std::unique_ptr<ITransferView> progress = nullptr);
    ~TXModemServer();
    TXModemServer(const TXModemServer&) = delete;
    TXModemServer& operator=(const TXModemServer&) = delete;

    // Connection
    void OpenLine(const std::string& name);
    void AutoDetect();
    void SetBaudRate(const std::string& speed);
    bool IsConnected() const { return !LineName.empty() && !NoVersion; }
    void CheckConnected() const;
    void ReportStatus(const std::string& text);

    // Framing
    void SendCommand(char letter);
    void SendFramed(const ByteString& data);
    // Reads one frame of at most maxLength data bytes; one call ends by ReplyDeadlineMs.
    ByteString ReadReply(int timeout, int maxLength = kMaxFrameLength);
    // The longest one ReadReply may take before it raises, at the line's speed: four attempts
    // on a silent line, then the time a frame of maxLength bytes needs on the line. Noise that
    // stops or comes in bursts ends a reply much sooner (see Framing.cpp).
    int ReplyDeadlineMs(int timeout, int maxLength) const;

    // Directory
    void ChangeDir(const std::string& path);
    TItemList ListDirectory(const std::string& path);
    // The listing reply of the current directory, as it came (ParseListingRecords reads it).
    ByteString ListCurrentDirectory();
    std::string GetFreeMemory();

    // File operations, in the current directory
    bool GetFile(const std::string& name, const std::string& pcPath, int size);
    bool PutFile(const std::string& name, const std::string& pcPath);
    void DeleteObject(const std::string& name);
    void RenameObject(const std::string& oldName, const std::string& newName);
    // Lists the current directory first: a name in use or one the calculator cannot store
    // under is refused before anything is sent.
    void MakeDirectory(const std::string& name);
    void TransferProgress(const std::string& text, int kind, int position, int total);

    bool NoVersion = false;
    TPortHandle PortHandle;  // owned; empty while no line is open
    std::string LineName;
    std::string Speed;
    TStatusEvent OnStatus;
    std::unique_ptr<ITransferView> Progress;
    std::string Version;
    // How the last transfer failed: its last error report, and whether the PC's side (a file
    // that could not be read or written) failed rather than the line. Empty after a success.
    std::string LastTransferError;
    bool LastTransferFailedOnPc = false;
    TLineCounts LastTransferCounts;  // of the last transfer, whether it succeeded or not

    // Where "Auto" and the window's port list get the port names; replaceable so that a
    // virtual calculator's terminal can be offered.
    std::function<std::string()> PortLister = ListCommPorts;

    static constexpr int kMaxFrameLength = 65535;
    // The version and free-memory texts are short; a longer announcement there is noise.
    static constexpr int kMaxTextReply = 1024;
    static constexpr char kLineLostStatus[] = "Line lost: no line is open";

  private:
    // Marks an operation under way. An operation started while another one waits for the user
    // (a status report or a transfer dialog let input run) is refused: two operations must
    // never interleave on the port.
    class Operation {
      public:
        explicit Operation(TXModemServer& server);
        ~Operation();

      private:
        TXModemServer& server_;
    };
    // Lets the user interface run (a status report or a modal view) inside an operation.
    class YieldToUser {
      public:
        explicit YieldToUser(TXModemServer& server) : server_(server) { ++server_.yielding_; }
        ~YieldToUser() { --server_.yielding_; }

      private:
        TXModemServer& server_;
    };

    void OpenGuarded(const std::string& name);
    // After the outermost operation: a line whose device is gone is closed and the program is
    // left with no line, so that the next open really opens.
    void DropLostLine();
    bool ReadFrameBody(int length, int msLeft, ByteString& data);
    int WireMs(int bytes) const;
    int ShowTransfer(const std::string& caption);
    // Starts the transfer thread that `start` makes, shows the progress view until the thread's
    // last report or a cancel, waits for the thread's end and runs `afterwards`; the calculator
    // then gets `settleMs` to settle, also when something raised. Returns whether the transfer
    // succeeded.
    using TStartTransfer = std::function<std::unique_ptr<TTransferThread>(TProgressEvent)>;
    bool RunTransfer(const std::string& caption, const TStartTransfer& start, int settleMs,
                     const std::function<void()>& afterwards = nullptr);

    int busy_ = 0;
    int yielding_ = 0;
};

}  // namespace kalix
