#pragma once
// TXModemServer: the one connection to the calculator's XModem server.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/Blocks.h"
#include "link/CalcObject.h"
#include "link/Line.h"
#include "link/Transfer.h"

namespace kalix {

// The exchanges with the calculator as plain calls on the calling thread (a session's worker):
// each returns when its last pause on the wire is over. A stop of the operation the thread runs
// (platform/Cancel.h) ends the waits and reads of an exchange; a transfer ends on its watch's
// stop, and what is owed to the calculator after it (a put's clean-up text, the settling) is
// sent and waited for whatever was asked.
class TXModemServer {
  public:
    using TStatusEvent = std::function<void(TXModemServer& sender, const std::string& text)>;

    TXModemServer();
    ~TXModemServer();
    TXModemServer(const TXModemServer&) = delete;
    TXModemServer& operator=(const TXModemServer&) = delete;

    // Connection
    void OpenLine(const std::string& name);
    void AutoDetect();
    void SetBaudRate(LineSpeed speed);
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
    // The listed size of the object `name` in the current directory, listed afresh; nothing
    // when no such object is there.
    std::optional<std::int32_t> ListedSizeOf(const std::string& name);

    // File operations, in the current directory. A transfer's caption ("Copying NAME") goes to
    // `started` before its first block; its reports go to the watch.
    using TCaptionEvent = std::function<void(const std::string& caption)>;
    TTransferOutcome GetFile(const std::string& name, const std::string& pcPath, int size,
                             const TTransferWatch& watch = {}, const TCaptionEvent& started = {});
    // Writes what arrives into `file`, made where the caller checked it (pcPath names it in
    // texts), and puts it in place once whole.
    TTransferOutcome GetFile(const std::string& name, const std::string& pcPath,
                             platform::ReplacementFile file, int size,
                             const TTransferWatch& watch = {}, const TCaptionEvent& started = {});
    TTransferOutcome PutFile(const std::string& name, const std::string& pcPath,
                             const TTransferWatch& watch = {}, const TCaptionEvent& started = {});
    // Sends the file's bytes as they were when `file` was taken (a caller that checks the
    // object afterwards compares it with these).
    TTransferOutcome PutFile(const std::string& name, const std::string& pcPath,
                             platform::FileSnapshot file, const TTransferWatch& watch = {},
                             const TCaptionEvent& started = {});
    void DeleteObject(const std::string& name);
    void RenameObject(const std::string& oldName, const std::string& newName);
    // A name the calculator cannot store under is refused before anything is sent. The
    // calculator refuses a name in use too, but says so only on its own screen: the caller
    // checks that against its listing.
    void MakeDirectory(const std::string& name);

    bool NoVersion = false;
    TPortHandle PortHandle;  // owned; empty while no line is open
    std::string LineName;
    std::optional<LineSpeed> Speed;  // none until set
    TStatusEvent OnStatus;
    std::string Version;

    // Where "Auto" and the window's port list get the port names; replaceable so that a
    // virtual calculator's terminal can be offered.
    std::function<std::vector<TPortRecord>()> PortLister = ListCommPorts;

    static constexpr int kMaxFrameLength = 65535;
    // The version and free-memory texts are short; a longer announcement there is noise.
    static constexpr int kMaxTextReply = 1024;
    static constexpr char kLineLostStatus[] = "Line lost: no line is open";

  private:
    // An exchange under way; exchanges nest. When the outermost one ends, a line whose device is
    // gone is closed and the program is left with no line, so that the next open really opens.
    class Exchange {
      public:
        explicit Exchange(TXModemServer& server) : server_(server) { ++server_.depth_; }
        ~Exchange() {
            if (--server_.depth_ == 0) server_.DropLostLine();
        }
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;

      private:
        TXModemServer& server_;
    };

    void OpenGuarded(const std::string& name);
    // After the outermost operation: a line whose device is gone is closed and the program is
    // left with no line, so that the next open really opens.
    void DropLostLine();
    bool ReadFrameBody(int length, int msLeft, ByteString& data);
    int WireMs(int bytes) const;
    TTransferOutcome Get(const std::string& name, const std::string& pcPath,
                         std::optional<platform::ReplacementFile> file, int size,
                         const TTransferWatch& watch, const TCaptionEvent& started);
    // One request for the object and its transfer; Get decides what a stale size means.
    TTransferOutcome FetchOnce(const std::string& name, const std::string& pcPath,
                               std::optional<platform::ReplacementFile> file, int size,
                               const TTransferWatch& watch, const TCaptionEvent& started);
    // Runs the transfer, then `afterwards`; the calculator then gets `settleMs` to settle, also
    // when something raised. Neither the afterwards nor the settling can be cancelled: they are
    // owed to the calculator whatever the user asked.
    TTransferOutcome RunTransfer(const std::function<TTransferOutcome()>& transfer, int settleMs,
                                 const std::function<void()>& afterwards = nullptr);

    int depth_ = 0;
};

}  // namespace kalix
