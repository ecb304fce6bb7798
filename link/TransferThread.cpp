#include <cstring>

#include "link/Transfer.h"
#include "platform/Clock.h"

namespace kalix {

namespace {

constexpr int kFailurePause = 2000;  // the failure text stays up this long

// Each step of the failure path on its own: a dead line must not keep the others from running.
template <class Step>
void Quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

void TTransferThread::Execute() {
    Succeeded = false;
    try {
        SetReadTimeouts(Line, kTransferReadTimeout, 0);
        Transfer();
    } catch (...) {
        Fail(std::current_exception());
    }
    Quietly([this] { Report("", rkDone, 0, 0); });
}

// The PC file is closed, and a file being received removed, by the time this runs.
void TTransferThread::Fail(const std::exception_ptr& error) {
    const std::string text = FailureText(error);
    FailureReport = text;
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileError&) {
        FailedOnPc = true;
    } catch (...) {
    }
    if (failure_.reportsConnectionError || text != ConnectionError)
        Quietly([&] { Report(text, rkError, 0, 0); });
    Quietly([this] { WriteBytes(Line, ByteString(failure_.cans, CAN)); });
    platform::Sleep(kFailurePause);
}

std::string TTransferThread::FailureText(const std::exception_ptr& error) const {
    using Step = platform::FileError::Step;
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileError& e) {
        const std::string code = std::to_string(e.Code());
        switch (e.FailedStep()) {
            case Step::Open:
                return ErrorText("Unable to open file " + FileName + " " + code + ": " +
                                 e.Reason());
            case Step::Read:
                // A reason of the file's own (it changed) says what the code cannot.
                return ErrorText("Cannot read from file " + code +
                                 (e.Reason() == platform::SystemErrorWords(e.Code())
                                      ? ""
                                      : " (" + FileName + "): " + e.Reason()));
            // The system's own words say what the user can do about it (a full disk).
            case Step::Write:
                return ErrorText("Cannot write to file " + FileName + " " + code + ": " +
                                 e.Reason());
            case Step::Replace:
                return ErrorText("Cannot put the received file in place of " + FileName + " " +
                                 code + ": " + e.Reason());
        }
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return ConnectionError;
}

void TTransferThread::Report(const std::string& text, int kind, int position, int total) {
    reportText_ = text;
    reportKind_ = kind;
    reportPosition_ = position;
    reportTotal_ = total;
    Synchronize([this] { DoReport(); });
}

void TTransferThread::ReportBlock(int n, int total, const std::string& operation,
                                  std::uint32_t startTick) {
    const TProgressEvent report = [this](const std::string& text, int kind, int position,
                                         int reportTotal) {
        Report(text, kind, position, reportTotal);
    };
    ReportBlockProgress(n, total, report, operation, startTick);
}

void TTransferThread::ReportRate(const std::string& verb, std::int64_t bytes,
                                 std::uint32_t startTick) {
    // Unsigned on purpose: without a block the start tick is 0 and the rate comes out 0.
    const std::uint32_t seconds = (platform::GetTickCount() - startTick) / 1000;
    const std::int64_t rate = bytes / (static_cast<std::int64_t>(seconds) + 1);
    Report(FilePart(FileName) + " " + verb + " at " + std::to_string(rate) + " byte/s", rkStatus, 0,
           0);
}

void TTransferThread::DoReport() {
    if (OnProgress) OnProgress(reportText_, reportKind_, reportPosition_, reportTotal_);
}

}  // namespace kalix
