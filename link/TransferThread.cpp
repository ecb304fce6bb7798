#include "link/Transfer.h"

namespace kalix {

void TTransferThread::Report(const std::string& text, int kind, int position, int total) {
    reportText_ = text;
    reportKind_ = kind;
    reportPosition_ = position;
    reportTotal_ = total;
    Synchronize([this] { DoReport(); });
}

void TTransferThread::DoReport() {
    if (OnProgress) OnProgress(reportText_, reportKind_, reportPosition_, reportTotal_);
}

}  // namespace kalix
