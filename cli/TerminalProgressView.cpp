#include "TerminalProgressView.h"

#include "WaitingTransferView.h"

std::unique_ptr<ITransferView> MakeTerminalProgressView(bool) {
    return std::make_unique<TWaitingTransferView>();
}
