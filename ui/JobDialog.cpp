/*
 * Shows a running job with one bar for the whole job and one for the current object, and passes on
 * the user's wish to stop. Start opens the dialog and clears the cancel flag, after which each
 * JobProgress report rewrites the texts and bars. The dialog ends neither the job nor itself: it
 * emits signals and stays open until its owner closes it.
 */
#include "ui/JobDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "backup/JobText.h"
#include "session/Vocabulary.h"

namespace {

// The bars count in thousandths: a job's bytes may pass what a bar's int holds.
constexpr int kBarSteps = 1000;
// Wide enough for "Object 1234 of 1234: " and a path of some depth.
constexpr char kWidestLine[] = "Object 1234 of 1234: GAMES/CHESS/Openings/Sicilian";

int Steps(std::int64_t done, std::int64_t total) {
    // Nothing to do counts as done, which also keeps a zero total out of the division.
    if (total <= 0) return kBarSteps;
    // Multiplying first keeps the fraction: 512 of 2048 gives 250, while dividing first would give
    // 0. The clamp holds the bar at its end when more is done than was announced.
    return static_cast<int>(std::clamp<std::int64_t>(done * kBarSteps / total, 0, kBarSteps));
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
    // With a fixed minimum the dialog does not change its width with each new object name; longer
    // lines wrap.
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
    // A dialog's buttons are otherwise pressed by Enter, which would cancel the job by accident.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &JobDialog::cancelJob);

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
    // The dialog follows its layout's size, growing when a line wraps, and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

JobDialog::~JobDialog() = default;

void JobDialog::Start() {
    // Cleared before the dialog shows, so that a cancel of an earlier job does not count for this
    // one.
    cancelled_ = false;
    jobLabel->setText("Preparing\u2026");
    show();
}

void JobDialog::TransferStarted(const std::string&) {}

void JobDialog::UpdateProgress(const std::string&, int, int, int) {}

void JobDialog::JobProgress(const kalix::backup::TJobProgress& progress) {
    using kalix::backup::TJobPhase;
    jobLabel->setText(QString::fromStdString(kalix::backup::JobLine(progress)));
    jobBytesLabel->setText(QString::fromStdString(kalix::backup::BytesLine(progress)));
    objectLabel->setText(QString::fromStdString(kalix::backup::ObjectLine(progress)));
    if (progress.phase == TJobPhase::Transferring) {
        // The other phases leave the range at 0 to 0, so it has to be restored before a value can
        // show.
        jobBar->setRange(0, kBarSteps);
        jobBar->setValue(Steps(progress.bytesDone, progress.bytesTotal));
        // Before the first object the bar stays empty; Steps alone would show 0 of 0 as full.
        objectBar->setValue(
            progress.object > 0 ? Steps(progress.objectBytesDone, progress.objectBytes) : 0);
    } else {
        jobBar->setRange(0, 0);  // busy: how much is left is not known yet
        objectBar->setValue(0);
    }
}

// QDialog's own reject is not called, as it would hide the dialog while the job still runs. Once
// the job is cancelled there is nothing left to ask.
void JobDialog::reject() {
    if (!cancelled_) emit CancelAsked();
}

void JobDialog::cancelJob() {
    if (cancelled_) return;
    // Set before the signal, so that a slot which reads Cancelled() already sees true; further
    // presses emit nothing.
    cancelled_ = true;
    emit CancelRequested();
}
