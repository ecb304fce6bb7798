#pragma once
// The two transfer threads: TYModemTX sends a PC file, TYModemRX receives one.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "link/Blocks.h"
#include "platform/Files.h"
#include "platform/Thread.h"

namespace kalix {

// A whole block as the sender puts it on the line: STX, n mod 256, its complement, the 1024
// data bytes and the check field.
ByteString BlockFrame(int n, const ByteString& data, TBlockCheck check);

// What both directions share: the borrowed line, the PC file, progress reports handed to the
// main thread synchronously (the worker waits until the report was shown), and the frame of a
// transfer around the direction's own exchange: its start, the failure path and the last report.
class TTransferThread : public platform::TThread {
  public:
    TPortHandle& Line;  // the server's line: used, never closed
    std::string FileName;
    TProgressEvent OnProgress;
    bool Succeeded = false;
    // Set when it failed: the failure's text, and whether the PC's file rather than the line
    // failed.
    std::string FailureReport;
    bool FailedOnPc = false;
    TLineCounts Counts;

  protected:
    // What a failed transfer leaves the other side and the user: this many CAN bytes, and the
    // failure text as an rkError report. A receiver has shown the connection error with each
    // bad block already, so it may leave that one text out.
    struct TFailureSignal {
        int cans;
        bool reportsConnectionError;
    };
    TTransferThread(TPortHandle& line, std::string fileName, TProgressEvent onProgress,
                    TFailureSignal failure)
        : Line(line),
          FileName(std::move(fileName)),
          OnProgress(std::move(onProgress)),
          failure_(failure) {}

    // The direction's exchange, from the start signal to the end of the file; it raises to fail.
    virtual void Transfer() = 0;

    void Report(const std::string& text, int kind, int position, int total);
    void ReportBlock(int n, int total, const std::string& operation, std::uint32_t startTick);
    // The closing text: the file part of the name, then `verb` and the bytes per second.
    void ReportRate(const std::string& verb, std::int64_t bytes, std::uint32_t startTick);

  private:
    void Execute() final;
    void Fail(const std::exception_ptr& error);
    std::string FailureText(const std::exception_ptr& error) const;
    void DoReport();

    TFailureSignal failure_;
    std::string reportText_;
    int reportKind_ = 0, reportPosition_ = 0, reportTotal_ = 0;
};

// Starts a transfer once the whole object is built and ends it before any part of it goes: the
// thread runs the object's own code until it has stopped.
template <class Direction>
class TRunningTransfer final : public Direction {
  public:
    template <class... Args>
    explicit TRunningTransfer(Args&&... args) : Direction(std::forward<Args>(args)...) {
        this->Start();
    }
    ~TRunningTransfer() override {
        this->Terminate();
        this->WaitFor();
    }
};

class TFileSender : public TTransferThread {
  protected:
    // Sends the file as it is now.
    TFileSender(TPortHandle& line, std::string fileName, TProgressEvent onProgress);
    // Sends `file`, read from fileName as the put began.
    TFileSender(TPortHandle& line, std::string fileName, platform::FileSnapshot file,
                TProgressEvent onProgress);
    void Transfer() override;

  private:
    TBlockCheck WaitForStartSignal();
    // The next up to 1024 bytes from `offset` into the start of `block`, the rest fill.
    static bool ReadChunk(const ByteString& bytes, std::size_t offset, ByteString& block);
    void SendBlock(const ByteString& frame);
    void SendEndOfFile();

    // The file as it was when the transfer was made, so that a file changed while its blocks
    // go is sent as it was or not at all, never cut short.
    platform::FileSnapshot file_;
};

class TFileReceiver : public TTransferThread {
  public:
    std::int32_t FileSize;

  protected:
    TFileReceiver(TPortHandle& line, std::string fileName, TProgressEvent onProgress,
                  std::int32_t fileSize);
    void Transfer() override;

  private:
    struct State {
        platform::ReplacementFile file;
        int n = 0;
        int retries = 0;
        std::int64_t received = 0;
        std::uint32_t startTick = 0;
        int attempts = 0;  // at block n
    };
    bool ReadBlock(State& s, int length);
    // An end of file before the announced length arrived is a stray byte or a calculator that
    // gave up, never a whole object.
    void CheckWhole(const State& s) const;
};

// Sends one PC file as 1024-byte blocks, each until it is acknowledged. Starts at once.
using TYModemTX = TRunningTransfer<TFileSender>;
// Receives one file, asking for the 8-bit sum check. Starts at once. The file is written beside
// FileName and takes its place only when the whole transfer succeeded, so a failed or cancelled
// transfer leaves FileName as it was.
using TYModemRX = TRunningTransfer<TFileReceiver>;

// How long PutFile lets the calculator settle after the clean-up text, by file length; no
// length (the file could not be read) means no wait.
int PutSettleWait(std::optional<std::int64_t> length);

}  // namespace kalix
