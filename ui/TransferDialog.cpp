#include "ui/TransferDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "session/Vocabulary.h"

using kalix::session::rkDone;
using kalix::session::rkError;
using kalix::session::rkProgress;

namespace {

constexpr int kRepaintInterval = 1000;
// The link counts its progress in blocks of this many bytes.
constexpr int kBlockBytes = 1024;
// Wide enough for the longest counts ("1234567 of 1234567 bytes (100 %), 12345 bytes/s").
constexpr char kLongestCounts[] = "0000000 of 0000000 bytes (100 %), 00000 bytes/s";

// The link's texts are UTF-8, calculator names included.
QString FromLink(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

TransferDialog::TransferDialog(QWidget* parent)
    : QDialog(parent),
      statusLabel(new QLabel(this)),
      bytesLabel(new QLabel(this)),
      progressBar(new QProgressBar(this)),
      cancelButton(new QPushButton(this)),
      repaintTimer(new QTimer(this)) {
    setObjectName("transferDialog");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(kLongestCounts);

    statusLabel->setObjectName("statusLabel");
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);
    statusLabel->setMinimumWidth(textWidth);
    // Two lines: a failure text holds two.
    statusLabel->setMinimumHeight(2 * metrics.lineSpacing());

    bytesLabel->setObjectName("bytesLabel");
    bytesLabel->setAlignment(Qt::AlignCenter);
    bytesLabel->setMinimumWidth(textWidth);

    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);

    cancelButton->setObjectName("cancelButton");
    cancelButton->setText("Cancel");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &TransferDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel);
    layout->addWidget(bytesLabel);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    // As large as its texts need, and no more; it does not change size under the user's eyes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    repaintTimer->setObjectName("repaintTimer");
    repaintTimer->setInterval(kRepaintInterval);
    connect(repaintTimer, &QTimer::timeout, this, [this] { update(); });
    repaintTimer->start();
}

TransferDialog::~TransferDialog() = default;

void TransferDialog::Begin(const std::string& caption, bool showCancel) {
    setWindowTitle(FromLink(caption));
    statusLabel->clear();
    bytesLabel->clear();
    failed_ = false;
    cancelledByUser = false;
    verb_.clear();
    total_ = 0;
    firstBlockAt_.reset();
    progressBar->setMaximum(1);
    progressBar->setValue(0);
    cancelButton->setVisible(showCancel);
    cancelButton->setEnabled(true);
    adjustSize();

    // Centred over the window the user works in, which stays usable meanwhile.
    QWidget* over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // Without a window manager no window is active: the program's main window then.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!over && window != this && window->isVisible() && qobject_cast<QMainWindow*>(window))
            over = window;
    }
    if (over) {
        move(over->frameGeometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
}

void TransferDialog::End() {
    if (isVisible()) done(Accepted);
}

void TransferDialog::UpdateProgress(const kalix::session::TransferReport& report) {
    if (!isVisible()) return;
    const int kind = report.kind;
    if (kind == rkDone) {
        done(Accepted);
        return;
    }
    if (kind == rkError) failed_ = true;
    if (kind == rkProgress) {
        ShowBlocks(report.direction, report.position, report.total);
        return;
    }
    // The link reports its status once more after the last block has crossed.
    if (kind == kalix::session::rkStatus && !verb_.isEmpty() && !failed_) {
        ShowAllThrough();
        return;
    }
    statusLabel->setText(FromLink(report.text));
}

void TransferDialog::ShowBlocks(kalix::session::TransferDirection direction, int position,
                                int total) {
    if (!firstBlockAt_) firstBlockAt_ = platform::Clock::now();
    // A block report comes as the block starts: the bytes before it have crossed.
    verb_ = direction == kalix::session::TransferDirection::ToCalculator ? "sent" : "received";
    total_ = std::max(0, total);
    const int done = std::clamp(position, 0, total_);
    const int blocks = (total_ + kBlockBytes - 1) / kBlockBytes;
    statusLabel->setText(
        QString("%1 of %2 blocks %3").arg(done / kBlockBytes).arg(blocks).arg(verb_));
    const int percent = total_ > 0 ? static_cast<int>(qint64(done) * 100 / total_) : 0;
    bytesLabel->setText(
        QString("%1 of %2 bytes (%3 %)%4").arg(done).arg(total_).arg(percent).arg(RateText(done)));
    progressBar->setMaximum(total);
    // A bar clamps its position to its range, as the platform's does.
    progressBar->setValue(std::clamp(position, progressBar->minimum(), std::max(0, total)));
}

void TransferDialog::ShowAllThrough() {
    const int blocks = (total_ + kBlockBytes - 1) / kBlockBytes;
    statusLabel->setText(QString("%1 of %1 blocks %2").arg(blocks).arg(verb_));
    bytesLabel->setText(QString("%1 of %1 bytes (100 %)%2").arg(total_).arg(RateText(total_)));
    progressBar->setMaximum(std::max(1, total_));
    progressBar->setValue(progressBar->maximum());
}

QString TransferDialog::RateText(qint64 bytes) const {
    const qint64 elapsed = firstBlockAt_ ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                               platform::Clock::now() - *firstBlockAt_)
                                               .count()
                                         : 0;
    // Under a second the rate says nothing yet.
    if (elapsed < 1000) return {};
    return QString(", %1 bytes/s").arg(bytes * 1000 / elapsed);
}

void TransferDialog::reject() {
    const bool running = isVisible();
    cancelledByUser = true;
    done(Rejected);
    if (running) emit CancelRequested();
}
