#include "ui/JobDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "link/Blocks.h"
#include "link/Server.h"
#include "platform/Thread.h"
#include "ui/Synchronize.h"

using kalix::ITransferView;
using kalix::rkDone;
using kalix::rkProgress;

namespace {

// The bars count in thousandths: a job's bytes may pass what a bar's int holds.
constexpr int kBarSteps = 1000;
// Wide enough for "Object 1234 of 1234: " and a path of some depth.
constexpr char kWidestLine[] = "Object 1234 of 1234: GAMES/CHESS/Openings/Sicilian";

QString TimeLeft(double seconds) {
    if (seconds < 0) return {};
    const long whole = std::lround(seconds);
    if (whole < 60) return QString(", about %1 s left").arg(whole);
    return QString(", about %1 min %2 s left").arg(whole / 60).arg(whole % 60);
}

// Forwards the server's transfer reports to the dialog, which the server must not own.
class TForward : public ITransferView {
  public:
    explicit TForward(ITransferView& to) : to_(to) {}
    int ShowTransfer(const std::string& caption, bool showCancel) override {
        return to_.ShowTransfer(caption, showCancel);
    }
    void UpdateProgress(const std::string& text, int kind, int position, int total) override {
        to_.UpdateProgress(text, kind, position, total);
    }

  private:
    ITransferView& to_;
};

}  // namespace

JobDialog::JobDialog(kalix::TXModemServer& server, const QString& title, QWidget* parent)
    : QDialog(parent),
      jobLabel(new QLabel(this)),
      jobBytesLabel(new QLabel(this)),
      jobBar(new QProgressBar(this)),
      objectLabel(new QLabel(this)),
      objectBar(new QProgressBar(this)),
      cancelButton(new QPushButton(this)),
      server_(server) {
    setObjectName("jobDialog");
    setWindowTitle(title);
    setModal(true);
    const int width = fontMetrics().horizontalAdvance(kWidestLine);
    for (QLabel* label : {jobLabel, jobBytesLabel, objectLabel}) {
        label->setMinimumWidth(width);
        label->setWordWrap(true);
    }
    jobLabel->setObjectName("jobLabel");
    jobBytesLabel->setObjectName("jobBytesLabel");
    objectLabel->setObjectName("objectLabel");
    jobBar->setObjectName("jobBar");
    objectBar->setObjectName("objectBar");
    jobBar->setRange(0, kBarSteps);
    objectBar->setRange(0, kBarSteps);
    objectBar->setTextVisible(false);
    jobBar->setValue(0);
    objectBar->setValue(0);

    cancelButton->setObjectName("cancelButton");
    cancelButton->setText("Cancel");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &JobDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(jobLabel);
    layout->addWidget(jobBar);
    layout->addWidget(jobBytesLabel);
    layout->addSpacing(8);
    layout->addWidget(objectLabel);
    layout->addWidget(objectBar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ui::InstallSynchronizeWakeUp();
}

JobDialog::~JobDialog() = default;

void JobDialog::Run(const std::function<void()>& job) {
    cancelled_ = false;
    jobLabel->setText("Preparing\u2026");
    show();
    std::unique_ptr<ITransferView> own = std::move(server_.Progress);
    server_.Progress = std::make_unique<TForward>(*this);
    struct TRestore {
        kalix::TXModemServer& server;
        std::unique_ptr<ITransferView>& own;
        JobDialog& dialog;
        ~TRestore() {
            server.Progress = std::move(own);
            dialog.hide();
        }
    } restore{server_, own, *this};
    job();
}

int JobDialog::ShowTransfer(const std::string& caption, bool showCancel) {
    if (cancelled_) return mrCancel;
    objectLabel->setText(QString::fromStdString(caption));
    objectBar->setValue(0);
    cancelButton->setEnabled(showCancel);
    // Reports queued before the loop ran are served at once.
    QTimer::singleShot(0, this, [] { platform::CheckSynchronize(); });
    return transfer_.exec();
}

void JobDialog::UpdateProgress(const std::string& text, int kind, int position, int total) {
    if (!transfer_.isRunning()) return;
    if (kind == rkDone) {
        transfer_.exit(mrOk);
        return;
    }
    if (kind == rkProgress) {
        if (total > 0)
            objectBar->setValue(static_cast<int>(
                std::clamp<qint64>(qint64(position) * kBarSteps / total, 0, kBarSteps)));
        return;
    }
    objectLabel->setText(QString::fromStdString(text));
}

void JobDialog::JobProgress(const kalix::backup::TJobProgress& progress) {
    if (progress.objects > 0 && progress.object > 0) {
        jobLabel->setText(QString("Object %1 of %2: %3")
                              .arg(progress.object)
                              .arg(progress.objects)
                              .arg(QString::fromStdString(progress.current)));
    } else {
        jobLabel->setText(QString("%1 objects to copy").arg(progress.objects));
    }
    if (progress.bytesTotal > 0)
        jobBar->setValue(static_cast<int>(std::clamp<qint64>(
            progress.bytesDone * kBarSteps / progress.bytesTotal, 0, kBarSteps)));
    jobBytesLabel->setText(QString("%1 of %2 bytes%3")
                               .arg(progress.bytesDone)
                               .arg(progress.bytesTotal)
                               .arg(TimeLeft(progress.secondsLeft)));
    // Between transfers nothing else lets the window repaint.
    if (!transfer_.isRunning()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void JobDialog::reject() {
    cancelled_ = true;
    if (transfer_.isRunning()) transfer_.exit(mrCancel);
}
