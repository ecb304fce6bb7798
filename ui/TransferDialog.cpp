#include "ui/TransferDialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "link/Blocks.h"
#include "platform/Thread.h"
#include "ui/Synchronize.h"

using kalix::rkDone;
using kalix::rkError;
using kalix::rkProgress;

namespace {

constexpr int kRepaintInterval = 1000;

// The link's texts are UTF-8, calculator names included.
QString FromLink(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

TransferDialog::TransferDialog(QWidget* parent)
    : QDialog(parent),
      statusLabel(new QLabel(this)),
      progressBar(new QProgressBar(this)),
      cancelButton(new QPushButton(this)),
      repaintTimer(new QTimer(this)) {
    setObjectName("transferDialog");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(208, 110);
    setModal(true);

    statusLabel->setObjectName("statusLabel");
    statusLabel->setGeometry(24, 8, 161, 57);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);

    progressBar->setObjectName("progressBar");
    progressBar->setGeometry(24, 64, 161, 11);
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);

    cancelButton->setObjectName("cancelButton");
    cancelButton->setGeometry(64, 80, 75, 25);
    cancelButton->setText("Cancel");
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &TransferDialog::reject);

    repaintTimer->setObjectName("repaintTimer");
    repaintTimer->setInterval(kRepaintInterval);
    connect(repaintTimer, &QTimer::timeout, this, [this] { update(); });
    repaintTimer->start();

    ui::InstallSynchronizeWakeUp();
}

TransferDialog::~TransferDialog() = default;

int TransferDialog::ShowTransfer(const std::string& caption, bool showCancel) {
    setWindowTitle(FromLink(caption));
    statusLabel->clear();
    failureText.clear();
    cancelledByUser = false;
    progressBar->setMaximum(1);
    progressBar->setValue(0);
    cancelButton->setVisible(showCancel);
    cancelButton->setEnabled(true);

    // Centred over the window the user works in; the dialog has no parent of its own because
    // the server owns it.
    if (QWidget* over = QApplication::activeWindow()) {
        move(over->frameGeometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Reports queued before the dialog showed are served (and dropped) at once.
    QTimer::singleShot(0, this, [] { platform::CheckSynchronize(); });
    return exec();
}

void TransferDialog::UpdateProgress(const std::string& text, int kind, int position, int total) {
    if (!isVisible()) return;
    if (kind == rkDone) {
        done(mrOk);
        return;
    }
    if (kind == rkError) failureText = text;
    statusLabel->setText(FromLink(text));
    if (kind == rkProgress) {
        progressBar->setMaximum(total);
        // A bar clamps its position to its range, as the platform's does.
        progressBar->setValue(std::clamp(position, progressBar->minimum(), std::max(0, total)));
    }
}

void TransferDialog::reject() {
    cancelledByUser = true;
    done(mrCancel);
}
