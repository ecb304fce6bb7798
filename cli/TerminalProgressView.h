#pragma once
#include <memory>

#include "TransferView.h"

// The transfer view of the command-line tool.
std::unique_ptr<ITransferView> MakeTerminalProgressView(bool verbose);
