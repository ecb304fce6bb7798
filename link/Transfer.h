#pragma once
// The two transfer threads: TYModemTX sends a PC file, TYModemRX receives one.
#include <cstdint>
#include <optional>
#include <string>

#include "link/Blocks.h"
#include "platform/Thread.h"

namespace kalix {

// A whole block as the sender puts it on the line: STX, n mod 256, its complement, the 1024
// data bytes and the check field.
ByteString BlockFrame(int n, const ByteString& data, TBlockCheck check);

// What both directions share: the line, the PC file, and progress reports handed to the main
// thread synchronously (the worker waits until the report was shown).
class TTransferThread : public platform::TThread {
  public:
    TPortHandle Line;
    std::string FileName;
    TProgressEvent OnProgress;
    bool Succeeded = false;

  protected:
    TTransferThread(TPortHandle line, std::string fileName, TProgressEvent onProgress)
        : Line(line), FileName(std::move(fileName)), OnProgress(std::move(onProgress)) {}
    void Report(const std::string& text, int kind, int position, int total);

  private:
    void DoReport();
    std::string reportText_;
    int reportKind_ = 0, reportPosition_ = 0, reportTotal_ = 0;
};

class TYModemTX : public TTransferThread {
  public:
    // Starts at once.
    TYModemTX(TPortHandle line, std::string fileName, TProgressEvent onProgress);
    ~TYModemTX() override;

  protected:
    void Execute() override;

  private:
    void Transfer(int& file);
    TBlockCheck WaitForStartSignal();
    bool ReadChunk(int file, ByteString& block);
    void SendBlock(const ByteString& frame);
    void SendEndOfFile();
};

class TYModemRX : public TTransferThread {
  public:
    // Starts at once. The file is written beside FileName and takes its place only when the
    // whole transfer succeeded, so a failed or cancelled transfer leaves FileName as it was.
    TYModemRX(TPortHandle line, std::string fileName, TProgressEvent onProgress,
              std::int32_t fileSize);
    ~TYModemRX() override;

    std::int32_t FileSize;

  protected:
    void Execute() override;

  private:
    struct State {
        int n = 0;
        int retries = 0;
        std::int64_t received = 0;
        std::uint32_t startTick = 0;
        TBlockCheck check = bcSum;
        int file = -1;
        std::string partName;  // the file being written, beside FileName
    };
    void Transfer(State& s);
    bool ReadBlock(State& s, int length);
};

// How long PutFile lets the calculator settle after the clean-up text, by file length; no
// length (the file could not be read) means no wait.
int PutSettleWait(std::optional<std::int64_t> length);

}  // namespace kalix
