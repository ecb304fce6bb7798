#pragma once
// What both transfer directions share: control bytes, block checks and progress reports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/Line.h"
#include "link/Wire.h"

namespace kalix {

enum TReportKind { rkError = 0, rkStatus = 1, rkProgress = 2, rkDone = 3 };

enum TBlockCheck { bcCrc = 0, bcSum = 1, bcNibbleCrc = 2 };

// What the line cost one transfer: blocks that had to cross it again, and the NAKs that asked
// for that (a receiver's start signal is no NAK of this kind).
struct TLineCounts {
    int blocksSentAgain = 0;
    int naks = 0;
    int blocks = 0;  // taken by the receiver
};

using TProgressEvent =
    std::function<void(const std::string& text, int kind, int position, int total)>;

// Reports block N (from 1) of a Total-byte file as an rkProgress text; nothing when Total <= 0.
void ReportBlockProgress(int n, int total, const TProgressEvent& callback,
                         const std::string& operation, std::uint32_t startTick);

// Four bytes, low byte first.
ByteString Int32ToBytes(std::uint32_t value);

// The check field that follows a block's data, in the byte order of its kind.
ByteString BlockCheckField(TBlockCheck check, const ByteString& data);

// The length of the check field of that kind.
std::size_t CheckFieldLength(TBlockCheck check);

// The block number (n mod 256) of `buffer`, what followed the start byte (number, complement,
// `length` data bytes, the check field of `check`), when it is whole and intact; none otherwise.
std::optional<unsigned> IntactBlockNumber(std::string_view buffer, int length, TBlockCheck check);

// The read time-out of both threads, lengthened where a block takes longer than it to cross
// the line (1027 bytes take 4.3 s at 2400 bit/s): a block read, or the wait for its answer,
// must outlast the block itself.
inline constexpr int kTransferReadTimeout = 2000;
int TransferReadTimeout(const TPortHandle& line, std::size_t blockBytes);

// The text after the last backslash, slash or colon: the file part of a name or path.
std::string FilePart(const std::string& path);

}  // namespace kalix
