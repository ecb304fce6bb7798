#pragma once
// The two directions of a block transfer, run on the calling thread: SendFile sends a PC file,
// ReceiveFile receives one. Both report through the caller's callback as they go and end on the
// caller's stop token.
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>

#include "link/Blocks.h"
#include "platform/Files.h"

namespace kalix {

// A whole block as the sender puts it on the line: STX, n mod 256, its complement, the 1024
// data bytes and the check field.
ByteString BlockFrame(int n, const ByteString& data, TBlockCheck check);

// How a transfer ended.
struct TTransferOutcome {
    bool succeeded = false;
    bool stopped = false;  // a stop ended it (it failed as the line does, with the CANs)
    // It failed because the calculator sent more than the receiver was asked for, or ended
    // before: the size came from a listing that may no longer be true.
    enum class TSizeMismatch { None, More, Less };
    TSizeMismatch sizeMismatch = TSizeMismatch::None;
    // The size a fresh listing gave when the first one was stale; the object was fetched again
    // at that size.
    std::optional<std::int32_t> listedAgain;
    // Set when it failed: the failure's text, and whether the PC's file rather than the line
    // failed.
    std::string failure;
    bool failedOnPc = false;
    TLineCounts counts;  // whether it succeeded or not
    explicit operator bool() const { return succeeded; }
};

// What the caller of a transfer gives it: a stop, seen between the steps on the wire as a cancel
// of the transfer (the line's own reads and pauses run to their end, as the calculator expects
// them), and the reports, rkDone last.
struct TTransferWatch {
    std::stop_token stop;
    TProgressEvent progress;
};

// What both directions share: the borrowed line, the PC file, the reports, and the frame of a
// transfer around the direction's own exchange: its start, the failure path and the last report.
class TTransfer {
  public:
    TTransfer(const TTransfer&) = delete;
    TTransfer& operator=(const TTransfer&) = delete;
    virtual ~TTransfer() = default;

    // The whole transfer; never raises.
    TTransferOutcome Run();

  protected:
    // What a failed transfer leaves the other side and the user: this many CAN bytes, and the
    // failure text as an rkError report. A receiver has shown the connection error with each
    // bad block already, so it may leave that one text out.
    struct TFailureSignal {
        int cans;
        bool reportsConnectionError;
    };
    TTransfer(TPortHandle& line, std::string fileName, TTransferWatch watch,
              TFailureSignal failure);

    // The direction's exchange, from the start signal to the end of the file; it raises to fail.
    virtual void Transfer() = 0;
    bool StopRequested() const;

    void Report(const std::string& text, int kind, int position, int total);
    void ReportBlock(int n, int total, const std::string& operation, std::uint32_t startTick);
    // The closing text: the file part of the name, then `verb` and the bytes per second.
    void ReportRate(const std::string& verb, std::int64_t bytes, std::uint32_t startTick);

    TPortHandle& Line;  // used, never closed
    const std::string FileName;
    TLineCounts Counts;

  private:
    void Fail(const std::exception_ptr& error, TTransferOutcome& outcome);
    std::string FailureText(const std::exception_ptr& error) const;
    // Whether the failure reads as the connection error, which a receiver has shown already.
    static bool IsConnectionFailure(const std::exception_ptr& error);

    TTransferWatch watch_;
    std::stop_token caller_;  // the operation the calling thread runs
    TFailureSignal failure_;
};

class TFileSender final : public TTransfer {
  public:
    // Sends `file`, read from fileName as the put began.
    TFileSender(TPortHandle& line, std::string fileName, platform::FileSnapshot file,
                TTransferWatch watch);

  private:
    void Transfer() override;
    TBlockCheck WaitForStartSignal();
    // The next up to 1024 bytes from `offset` into the start of `block`, the rest fill.
    static bool ReadChunk(const ByteString& bytes, std::size_t offset, ByteString& block);
    void SendBlock(const ByteString& frame);
    void SendEndOfFile();

    // The file as it was when the transfer was made, so that a file changed while its blocks
    // go is sent as it was or not at all, never cut short.
    platform::FileSnapshot file_;
};

// What a receiver raises at the first block that holds more than it was asked for, or at an
// end of file before that many bytes arrived.
class SizeNotAsAsked : public Exception {
  public:
    SizeNotAsAsked(bool more, const std::string& text)
        : Exception(ErrorText(text), text), more_(more) {}
    bool More() const { return more_; }

  private:
    bool more_;
};

class TFileReceiver final : public TTransfer {
  public:
    // Writes into `file`, or else into a new ReplacementFile of fileName.
    TFileReceiver(TPortHandle& line, std::string fileName, TTransferWatch watch,
                  std::int32_t fileSize, std::optional<platform::ReplacementFile> file = {});

  private:
    struct State {
        platform::ReplacementFile file;
        int n = 0;
        int retries = 0;
        std::int64_t received = 0;
        std::uint32_t startTick = 0;
        int attempts = 0;  // at block n
    };
    void Transfer() override;
    bool ReadBlock(State& s, int length);
    void Keep(State& s, std::string_view data) const;
    // An end of file before the announced length arrived is a stray byte or a calculator that
    // gave up, never a whole object.
    void CheckWhole(const State& s) const;

    const std::int32_t FileSize;
    std::optional<platform::ReplacementFile> file_;
};

// Sends one PC file as 1024-byte blocks, each until it is acknowledged: `file` as it was read
// when the put began, or the file as it is now.
TTransferOutcome SendFile(TPortHandle& line, const std::string& fileName,
                          platform::FileSnapshot file, TTransferWatch watch);
TTransferOutcome SendFile(TPortHandle& line, const std::string& fileName, TTransferWatch watch);
// Receives one file, asking for the 8-bit sum check. The file is written beside fileName and
// takes its place only when the whole transfer succeeded, so a failed or stopped transfer leaves
// fileName as it was.
TTransferOutcome ReceiveFile(TPortHandle& line, const std::string& fileName, std::int32_t fileSize,
                             TTransferWatch watch,
                             std::optional<platform::ReplacementFile> file = {});

// How long PutFile lets the calculator settle after the clean-up text, by file length; no
// length (the file could not be read) means no wait.
int PutSettleWait(std::optional<std::int64_t> length);
// What PutFile owes the calculator after the blocks, finished or cancelled: the pause before
// the clean-up text, the wait after it and the settling, in milliseconds.
int PutOwedMs(std::optional<std::int64_t> length);

}  // namespace kalix
