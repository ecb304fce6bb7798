#pragma once
// The two transfer threads: TYModemTX sends a PC file, TYModemRX receives one.
#include <cstdint>
#include <string>

#include "Blocks.h"
#include "Thread.h"

class TYModemTX : public platform::TThread {
public:
    TYModemTX(TPortHandle line, std::string fileName, TProgressEvent onProgress);
    ~TYModemTX() override;

    TPortHandle Line;
    std::string FileName;
    TProgressEvent OnProgress;
    bool Succeeded = false;

protected:
    void Execute() override;

private:
    void Report(const std::string& text, int kind, int position, int total);
    void DoReport();
    std::string reportText_;
    int reportKind_ = 0, reportPosition_ = 0, reportTotal_ = 0;
};

class TYModemRX : public platform::TThread {
public:
    TYModemRX(TPortHandle line, std::string fileName, TProgressEvent onProgress,
              std::int32_t fileSize);
    ~TYModemRX() override;

    TPortHandle Line;
    std::string FileName;
    std::int32_t FileSize;
    TProgressEvent OnProgress;
    bool Succeeded = false;

protected:
    void Execute() override;

private:
    void Report(const std::string& text, int kind, int position, int total);
    void DoReport();
    std::string reportText_;
    int reportKind_ = 0, reportPosition_ = 0, reportTotal_ = 0;
};
