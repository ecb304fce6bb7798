// Copying objects to and from the calculator, deleting and renaming them.
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "link/Commands.h"
#include "link/NameRule.h"
#include "link/Server.h"
#include "link/Transfer.h"
#include "platform/Cancel.h"
#include "platform/Clock.h"
#include "support/Latin1.h"

namespace kalix {

namespace {

constexpr int kGetSettle = 500;
constexpr int kPutPause = 1500;  // before the clean-up text
constexpr int kPutSettle = 1000;
constexpr int kDeleteSettle = 600;
constexpr int kRenameSettle = 1000;
constexpr int kMakeDirectorySettle = 600;
constexpr int kListPause = 800;  // the calculator needs it before the listing comes
constexpr int kListTimeout = 2000;
// The calculator sends a few bytes more than its listing gives.
constexpr std::int64_t kGetExtraBytes = 9;

// The length of a file as read, or none when it could not be read.
std::optional<std::int64_t> ReadableLength(const platform::FileSnapshot& file) {
    if (!file.Ok()) return std::nullopt;
    return static_cast<std::int64_t>(file.Bytes().size());
}

}  // namespace

int PutSettleWait(std::optional<std::int64_t> length) {
    if (!length || *length < 0) return 0;
    if (*length <= 1000) return 100;
    if (*length <= 10000) return 1000;
    if (*length <= 100000) return 5000;
    if (*length <= 1000000) return 10000;
    return 0;
}

bool TXModemServer::GetFile(const std::string& name, const std::string& pcPath, int size) {
    Operation op(*this);
    CheckNameForCommandText(name);
    CheckConnected();
    ReportStatus("Requesting file " + Latin1ToUtf8(FilePart(name)));
    SendCommand(cmdGet);
    SendFramed(name);
    ReportStatus("Copying " + Latin1ToUtf8(FilePart(name)));

    const auto expected =
        static_cast<std::int32_t>(std::min<std::int64_t>(size + kGetExtraBytes, INT32_MAX));
    return RunTransfer(
        "Copying " + Latin1ToUtf8(FilePart(name)),
        [&](TProgressEvent progress) {
            return std::make_unique<TYModemRX>(PortHandle, pcPath, std::move(progress), expected);
        },
        kGetSettle);
}

bool TXModemServer::PutFile(const std::string& name, const std::string& pcPath) {
    Operation op(*this);
    CheckNameForCommandText(name);
    CheckConnected();
    ReportStatus("Sending PUT command");
    // The file goes as it is now, however it changes while its blocks go; one that cannot be
    // read fails once the calculator has asked for it.
    platform::FileSnapshot file = platform::FileSnapshot::Take(pcPath);
    const std::optional<std::int64_t> length = ReadableLength(file);
    SendCommand(cmdPut);
    SendFramed(name);
    ReportStatus("Copying " + Latin1ToUtf8(FilePart(name)));

    return RunTransfer(
        "Copying " + Latin1ToUtf8(name),
        [&](TProgressEvent progress) {
            return std::make_unique<TYModemTX>(PortHandle, pcPath, std::move(file),
                                               std::move(progress));
        },
        kPutSettle,
        [&] {
            platform::Sleep(kPutPause);
            // Also after a failed or cancelled transfer.
            SendCommand(cmdExecute);
            SendFramed(PutCleanupText(FilePart(name)));
            platform::Sleep(PutSettleWait(length));
        });
}

bool TXModemServer::RunTransfer(const std::string& caption, const TStartTransfer& start,
                                int settleMs, const std::function<void()>& afterwards) {
    LastTransferError.clear();
    LastTransferFailedOnPc = false;
    LastTransferCounts = {};
    bool succeeded = false;
    {
        const std::unique_ptr<TTransferThread> thread =
            start([this](const std::string& text, int kind, int position, int total) {
                TransferProgress(text, kind, position, total);
            });
        try {
            ShowTransfer(caption);
        } catch (...) {
            thread->Terminate();
            thread->WaitFor();
            LastTransferCounts = thread->Counts;
            platform::CancelScope settling{std::stop_token()};
            platform::Sleep(settleMs);
            throw;
        }
        thread->Terminate();  // a finished thread ignores it, a running one aborts
        thread->WaitFor();
        succeeded = thread->Succeeded;
        LastTransferError = thread->FailureReport;
        LastTransferFailedOnPc = thread->FailedOnPc;
        LastTransferCounts = thread->Counts;
    }
    // The view's cancel ended the transfer itself; what follows it (a put's clean-up, the
    // settling) is owed to the calculator whatever the user asked.
    platform::CancelScope settling{std::stop_token()};
    try {
        if (afterwards) afterwards();
        platform::Sleep(settleMs);
        return succeeded;
    } catch (...) {
        platform::Sleep(settleMs);
        throw;
    }
}

void TXModemServer::DeleteObject(const std::string& name) {
    Operation op(*this);
    CheckNameForCommandText(name);
    CheckConnected();
    SendCommand(cmdExecute);
    SendFramed(DeleteText(name));
    platform::Sleep(kDeleteSettle);
}

void TXModemServer::RenameObject(const std::string& oldName, const std::string& newName) {
    Operation op(*this);
    CheckNameForCommandText(oldName);
    CheckNameForCommandText(newName);
    CheckConnected();
    SendCommand(cmdExecute);
    SendFramed(RenameText(oldName, newName));
    platform::Sleep(kRenameSettle);
}

void TXModemServer::MakeDirectory(const std::string& name) {
    Operation op(*this);
    if (const auto why = WhyNotStorable(name))
        RaiseError("The calculator cannot make a directory named " + Latin1ToUtf8(name) + ": " +
                   *why);
    CheckNameForCommandText(name);
    CheckConnected();
    // The calculator refuses a name in use too, but says so only on its own screen.
    SendCommand(cmdList);
    platform::Sleep(kListPause);
    const auto records = ParseListingRecords(ReadReply(kListTimeout));
    if (!records)
        RaiseError("The listing the calculator sent does not hold whole records; list again");
    for (const TListingRecord& r : *records)
        if (r.name == name) RaiseError(Latin1ToUtf8(name) + " already exists in this directory");
    ReportStatus("Making directory " + Latin1ToUtf8(name));
    SendCommand(cmdExecute);
    SendFramed(MakeDirectoryText(name));
    platform::Sleep(kMakeDirectorySettle);
}

}  // namespace kalix
