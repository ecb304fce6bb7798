#pragma once
// The link's words that the front ends speak too, under the session's name: what a transfer
// report is, the names the calculator can store under, the speeds it offers, a block's size.
// Front ends include this, never a link/ header.
#include <functional>
#include <vector>

#include "link/Blocks.h"
#include "link/Commands.h"
#include "link/Line.h"
#include "link/NameRule.h"
#include "link/Wire.h"

namespace kalix::session {

// The kind of a transfer report: rkError, rkStatus, rkProgress, rkDone.
using ReportKind = kalix::TReportKind;
using kalix::rkDone;
using kalix::rkError;
using kalix::rkProgress;
using kalix::rkStatus;

enum class TransferDirection { ToCalculator, FromCalculator };

// The bytes of one block on the wire: progress counts in them.
using kalix::kBlockSize;

// The calculator's line speeds, fastest first; the first is the default.
using kalix::BitsPerSecond;
using kalix::kLineSpeeds;

// The machine's serial ports, as "Auto" tries them and the port lists show them: records, each
// with its path, the adapter's description and where it is plugged in.
using PortRecord = kalix::TPortRecord;
using PortList = std::vector<PortRecord>;
using kalix::ListCommPorts;
// Where "Auto" and the port lists find ports: the machine's by default, replaceable so that a
// virtual calculator's terminal can be offered.
using PortLister = std::function<PortList()>;
// The paths "Auto" tries, in its order (sorted without regard to case).
using kalix::PortsToProbe;

// The calculator's characters are Latin-1; the PC's texts are UTF-8 (support/Latin1.h).
using ::FirstBeyondLatin1;
using ::Latin1ToUtf8;
using ::Utf8ToLatin1;

using kalix::kMaxNameLength;
using kalix::kNameBreakers;
using kalix::WhyNotStorable;
// Raises a link Exception for an object name that must not become a PC file's name.
using kalix::CheckNameForFileName;

}  // namespace kalix::session
