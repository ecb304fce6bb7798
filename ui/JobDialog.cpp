#include "ui/JobDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "link/Blocks.h"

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

}  // namespace

JobDialog::JobDialog(const QString& title, QWidget* parent)
    : QDialog(parent),
      jobLabel(new QLabel(this)),
      jobBytesLabel(new QLabel(this)),
      jobBar(new QProgressBar(this)),
      objectLabel(new QLabel(this)),
      objectBar(new QProgressBar(this)),
      cancelButton(new QPushButton(this)) {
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
}

JobDialog::~JobDialog() = default;

void JobDialog::Start() {
    cancelled_ = false;
    jobLabel->setText("Preparing\u2026");
    show();
}

void JobDialog::TransferStarted(const std::string& caption) {
    if (cancelled_) return;
    objectLabel->setText(QString::fromStdString(caption));
    objectBar->setValue(0);
}

void JobDialog::UpdateProgress(const std::string& text, int kind, int position, int total) {
    if (cancelled_ || kind == rkDone) return;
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
}

void JobDialog::reject() {
    // The dialog stays until the job has ended: the window closes it then.
    if (cancelled_) return;
    cancelled_ = true;
    emit CancelRequested();
}
