/*
 * Runs the modal progress box of a transfer. ShowTransfer resets the controls and blocks in the
 * dialog's own event loop, while UpdateProgress changes the label and bar from inside that loop. A
 * done report and reject both leave through done(), whose code becomes ShowTransfer's return
 * value.
 */
#include "ui/status.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "link/Blocks.h"
#include "ui/Synchronize.h"
#include "platform/Thread.h"

using kalix::rkDone;
using kalix::rkProgress;

namespace {
constexpr int kRepaintInterval = 1000;
}

TForm6::TForm6(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(this)),
      ProgressBar2(new QProgressBar(this)),
      BitBtn1(new QPushButton(this)),
      Timer1(new QTimer(this)) {
    setObjectName("Form6");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(208, 110);
    setModal(true);

    Label1->setObjectName("Label1");
    Label1->setGeometry(24, 8, 161, 57);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setGeometry(24, 64, 161, 11);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setTextVisible(false);

    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(64, 80, 75, 25);
    BitBtn1->setText("Cancel");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // An auto-default button is pressed by Enter; with this off, a stray Enter does not cancel.
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm6::reject);

    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kRepaintInterval);
    connect(Timer1, &QTimer::timeout, this, &TForm6::Timer1Timer);
    Timer1->start();

    ui::InstallSynchronizeWakeUp();
}

TForm6::~TForm6() = default;

// The same dialog can serve one transfer after another, so whatever the last one left in the
// controls is cleared first.
int TForm6::ShowTransfer(const std::string& caption, bool showCancel) {
    setWindowTitle(QString::fromStdString(caption));
    Label1->clear();
    // A range of 0 to 0 would make the bar a busy indicator; 0 of 1 draws it empty.
    ProgressBar2->setMaximum(1);
    ProgressBar2->setValue(0);
    BitBtn1->setVisible(showCancel);
    BitBtn1->setEnabled(true);

    // Centred over the window the user works in; the dialog has no parent of its own because
    // the server owns it.
    if (QWidget* over = QApplication::activeWindow()) {
        // move() takes the top left corner, so half the dialog is subtracted: 103 and 54 for 208
        // by 110.
        move(over->frameGeometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Reports queued before the dialog showed are served (and dropped) at once.
    QTimer::singleShot(0, this, [] { platform::CheckSynchronize(); });
    return exec();
}

void TForm6::UpdateProgress(const std::string& text, int kind, int position, int total) {
    // done() hides the dialog, so a report that arrives after the end changes nothing.
    if (!isVisible()) return;
    if (kind == rkDone) {
        done(mrOk);
        return;
    }
    Label1->setText(QString::fromStdString(text));
    if (kind == rkProgress) {
        // The maximum goes first because the bar ignores a value outside its range. Position 120
        // of 100 shows as 100.
        ProgressBar2->setMaximum(total);
        // A bar clamps its position to its range, as the platform's does.
        ProgressBar2->setValue(std::clamp(position, ProgressBar2->minimum(), std::max(0, total)));
    }
}

// Ends only the dialog; the caller learns of the cancel from the code that ShowTransfer returns.
void TForm6::reject() {
    done(mrCancel);
}

void TForm6::Timer1Timer() {
    update();
}
