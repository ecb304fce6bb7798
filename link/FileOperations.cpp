// Copying objects to and from the calculator, deleting and renaming them.
#include <algorithm>
#include <climits>
#include <optional>

#include "link/Commands.h"
#include "link/NameRule.h"
#include "link/Server.h"
#include "link/Timing.h"
#include "link/Transfer.h"
#include "platform/Cancel.h"
#include "platform/Clock.h"
#include "support/Latin1.h"

namespace kalix {

namespace {

using namespace timing;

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

int PutOwedMs(std::optional<std::int64_t> length) {
    return kPutPause + PutSettleWait(length) + kPutSettle;
}

TTransferOutcome TXModemServer::GetFile(const std::string& name, const std::string& pcPath,
                                        int size, const TTransferWatch& watch,
                                        const TCaptionEvent& started) {
    return Get(name, pcPath, std::nullopt, size, watch, started);
}

TTransferOutcome TXModemServer::GetFile(const std::string& name, const std::string& pcPath,
                                        platform::ReplacementFile file, int size,
                                        const TTransferWatch& watch, const TCaptionEvent& started) {
    return Get(name, pcPath, std::move(file), size, watch, started);
}

TTransferOutcome TXModemServer::Get(const std::string& name, const std::string& pcPath,
                                    std::optional<platform::ReplacementFile> file, int size,
                                    const TTransferWatch& watch, const TCaptionEvent& started) {
    Exchange exchange(*this);
    // The file the first transfer writes is gone once it fails; a second one is made as it was.
    const std::function<platform::ReplacementFile()> remake =
        file ? file->Remaker() : std::function<platform::ReplacementFile()>();
    using TSizeMismatch = TTransferOutcome::TSizeMismatch;
    TTransferOutcome outcome = FetchOnce(name, pcPath, std::move(file), size, watch, started);
    if (outcome.sizeMismatch == TSizeMismatch::None) return outcome;
    // The size may come from a listing the object no longer matches (it was edited on the
    // calculator since): fetched again, once, at the size a fresh listing gives; never cut to
    // the old one.
    const std::string shown = Latin1ToUtf8(FilePart(name));
    std::optional<std::int32_t> now;
    try {
        now = ListedSizeOf(name);
    } catch (const platform::OperationCancelled&) {
        throw;
    } catch (...) {
        return outcome;  // the line failed too: the transfer's failure says what went wrong
    }
    if (!now) {
        outcome.failure = ErrorText(shown + " is no longer on the calculator");
        return outcome;
    }
    if (*now != size) {
        std::optional<platform::ReplacementFile> again;
        try {
            if (remake) again.emplace(remake());
        } catch (const platform::FileError& e) {
            outcome.failure = ErrorText("Unable to open file " + pcPath + ": " + e.what());
            outcome.failedOnPc = true;
            return outcome;
        }
        outcome = FetchOnce(name, pcPath, std::move(again), *now, watch, started);
        outcome.listedAgain = now;
    }
    // Listed as it was, or fetched again with the same end: the calculator sends other than it
    // lists (an end too early keeps the receiver's words, which a stray EOT also earns).
    if (outcome.sizeMismatch == TSizeMismatch::More)
        outcome.failure = ErrorText("The calculator sent more of " + shown + " than the " +
                                    std::to_string(*now) + " bytes it lists");
    return outcome;
}

TTransferOutcome TXModemServer::FetchOnce(const std::string& name, const std::string& pcPath,
                                          std::optional<platform::ReplacementFile> file, int size,
                                          const TTransferWatch& watch,
                                          const TCaptionEvent& started) {
    CheckNameForCommandText(name);
    CheckConnected();
    ReportStatus("Requesting file " + Latin1ToUtf8(FilePart(name)));
    SendCommand(cmdGet);
    SendFramed(name);
    ReportStatus("Copying " + Latin1ToUtf8(FilePart(name)));

    const auto expected =
        static_cast<std::int32_t>(std::min<std::int64_t>(size + kGetExtraBytes, INT32_MAX));
    if (started) started("Copying " + Latin1ToUtf8(FilePart(name)));
    return RunTransfer(
        [&] { return ReceiveFile(PortHandle, pcPath, expected, watch, std::move(file)); },
        kGetSettle);
}

TTransferOutcome TXModemServer::PutFile(const std::string& name, const std::string& pcPath,
                                        const TTransferWatch& watch, const TCaptionEvent& started) {
    // The file goes as it is now, however it changes while its blocks go; one that cannot be
    // read fails once the calculator has asked for it.
    return PutFile(name, pcPath, platform::FileSnapshot::Take(pcPath), watch, started);
}

TTransferOutcome TXModemServer::PutFile(const std::string& name, const std::string& pcPath,
                                        platform::FileSnapshot file, const TTransferWatch& watch,
                                        const TCaptionEvent& started) {
    Exchange exchange(*this);
    CheckNameForCommandText(name);
    CheckConnected();
    ReportStatus("Sending PUT command");
    const std::optional<std::int64_t> length = ReadableLength(file);
    SendCommand(cmdPut);
    SendFramed(name);
    ReportStatus("Copying " + Latin1ToUtf8(FilePart(name)));

    if (started) started("Copying " + Latin1ToUtf8(name));
    return RunTransfer([&] { return SendFile(PortHandle, pcPath, std::move(file), watch); },
                       kPutSettle,
                       [&] {
                           platform::Sleep(kPutPause);
                           // Also after a failed or cancelled transfer.
                           SendCommand(cmdExecute);
                           SendFramed(PutCleanupText(FilePart(name)));
                           platform::Sleep(PutSettleWait(length));
                       });
}

TTransferOutcome TXModemServer::RunTransfer(const std::function<TTransferOutcome()>& transfer,
                                            int settleMs, const std::function<void()>& afterwards) {
    const TTransferOutcome outcome = transfer();
    // What follows the blocks (a put's clean-up, the settling) is owed to the calculator
    // whatever the user asked.
    const platform::CancelScope owed{std::stop_token()};
    try {
        if (afterwards) afterwards();
        platform::Sleep(settleMs);
        return outcome;
    } catch (...) {
        platform::Sleep(settleMs);
        throw;
    }
}

void TXModemServer::DeleteObject(const std::string& name) {
    Exchange exchange(*this);
    CheckNameForCommandText(name);
    CheckConnected();
    SendCommand(cmdExecute);
    SendFramed(DeleteText(name));
    platform::Sleep(kDeleteSettle);
}

void TXModemServer::RenameObject(const std::string& oldName, const std::string& newName) {
    Exchange exchange(*this);
    CheckNameForCommandText(oldName);
    CheckNameForCommandText(newName);
    CheckConnected();
    SendCommand(cmdExecute);
    SendFramed(RenameText(oldName, newName));
    platform::Sleep(kRenameSettle);
}

void TXModemServer::MakeDirectory(const std::string& name) {
    Exchange exchange(*this);
    if (const auto why = WhyNotStorable(name))
        RaiseError("The calculator cannot make a directory named " + Latin1ToUtf8(name) + ": " +
                   *why);
    CheckNameForCommandText(name);
    CheckConnected();
    ReportStatus("Making directory " + Latin1ToUtf8(name));
    SendCommand(cmdExecute);
    SendFramed(MakeDirectoryText(name));
    platform::Sleep(kMakeDirectorySettle);
}

}  // namespace kalix
