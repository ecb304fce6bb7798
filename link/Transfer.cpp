#include "link/Transfer.h"

#include <cstring>
#include <utility>

#include "platform/Cancel.h"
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

TTransfer::TTransfer(TPortHandle& line, std::string fileName, TTransferWatch watch,
                     TFailureSignal failure)
    : Line(line),
      FileName(std::move(fileName)),
      watch_(std::move(watch)),
      caller_(platform::CurrentStopToken()),
      failure_(failure) {}

bool TTransfer::StopRequested() const {
    return watch_.stop.stop_requested() || caller_.stop_requested();
}

TTransferOutcome TTransfer::Run() {
    TTransferOutcome outcome;
    // A stop is seen between the steps: every read and pause on the wire runs to its end, as the
    // calculator expects, and the CANs and the failure pause follow a cancel as any failure.
    const platform::CancelScope wholeSteps{std::stop_token()};
    try {
        SetReadTimeouts(Line, kTransferReadTimeout, 0);
        Transfer();
        outcome.succeeded = true;
    } catch (...) {
        Fail(std::current_exception(), outcome);
    }
    outcome.stopped = !outcome.succeeded && StopRequested();
    outcome.counts = Counts;
    Quietly([this] { Report("", rkDone, 0, 0); });
    return outcome;
}

// The PC file is closed, and a file being received removed, by the time this runs.
void TTransfer::Fail(const std::exception_ptr& error, TTransferOutcome& outcome) {
    const std::string text = FailureText(error);
    outcome.failure = text;
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileError&) {
        outcome.failedOnPc = true;
    } catch (const SizeNotAsAsked& e) {
        outcome.sizeMismatch = e.More() ? TTransferOutcome::TSizeMismatch::More
                                        : TTransferOutcome::TSizeMismatch::Less;
    } catch (...) {
    }
    if (failure_.reportsConnectionError || !IsConnectionFailure(error))
        Quietly([&] { Report(text, rkError, 0, 0); });
    Quietly([this] { WriteBytes(Line, ByteString(failure_.cans, CAN)); });
    platform::Sleep(kFailurePause);
}

bool TTransfer::IsConnectionFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionFailed&) {
        return true;
    } catch (const platform::FileError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        // anything else is reported as the connection error
    }
    return true;
}

std::string TTransfer::FailureText(const std::exception_ptr& error) const {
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

void TTransfer::Report(const std::string& text, int kind, int position, int total) {
    if (watch_.progress) watch_.progress(text, kind, position, total);
}

void TTransfer::ReportBlock(int n, int total, const std::string& operation,
                            std::uint32_t startTick) {
    ReportBlockProgress(n, total, watch_.progress, operation, startTick);
}

void TTransfer::ReportRate(const std::string& verb, std::int64_t bytes, std::uint32_t startTick) {
    // Unsigned on purpose: without a block the start tick is 0 and the rate comes out 0.
    const std::uint32_t seconds = (platform::GetTickCount() - startTick) / 1000;
    const std::int64_t rate = bytes / (static_cast<std::int64_t>(seconds) + 1);
    Report(FilePart(FileName) + " " + verb + " at " + std::to_string(rate) + " byte/s", rkStatus, 0,
           0);
}

}  // namespace kalix

namespace kalix {

TTransferOutcome SendFile(TPortHandle& line, const std::string& fileName,
                          platform::FileSnapshot file, TTransferWatch watch) {
    return TFileSender(line, fileName, std::move(file), std::move(watch)).Run();
}

TTransferOutcome SendFile(TPortHandle& line, const std::string& fileName, TTransferWatch watch) {
    return SendFile(line, fileName, platform::FileSnapshot::Take(fileName), std::move(watch));
}

TTransferOutcome ReceiveFile(TPortHandle& line, const std::string& fileName, std::int32_t fileSize,
                             TTransferWatch watch, std::optional<platform::ReplacementFile> file) {
    return TFileReceiver(line, fileName, std::move(watch), fileSize, std::move(file)).Run();
}

}  // namespace kalix
