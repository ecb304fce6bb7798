// The main window: start-up, the connection controls, the session's reports and closing.
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <variant>

#include "session/Vocabulary.h"
#include "support/windowsPosSave.h"
#include "ui/CopySettings.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"
#include "ui/OperationsPopup.h"
#include "ui/PortList.h"
#include "ui/QuestionBox.h"
#include "ui/TransferDialog.h"

namespace session = kalix::session;

namespace {

// Whether enough of the window to take hold of it lies on one of the screens.
bool OnSomeScreen(const QRect& frame) {
    constexpr QSize kEnough(100, 40);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = frame.intersected(screen->availableGeometry());
        if (seen.width() >= std::min(frame.width(), kEnough.width()) &&
            seen.height() >= std::min(frame.height(), kEnough.height()))
            return true;
    }
    return false;
}

}  // namespace

void MainWindow::startUp() {
    ui::SetApplicationTitle(DeviceName() + " Tethra Kit");
    setWindowTitle(DeviceName() + " Tethra Kit");

    placementStore->LoadPlacement(true, true);
    // A placement stored on a monitor that is gone, or at another scale, would open the window
    // where nobody sees it.
    if (!OnSomeScreen(frameGeometry())) PlaceOnScreen();

    auto* rootNode = new QTreeWidgetItem(directoryTree, QStringList(DeviceName()));
    rootNode->setIcon(0, ui::ImageListIcon(ui::imClosedFolder));

    objectList->setAcceptDrops(true);

    portList->Lister = PortLister;
    portList->clear();
    portList->Reload();
    // A port typed into the list and Enter: that port is tried, whether the list holds it or
    // not and whatever the line is on now, so the field always names the calculator shown.
    connect(portList->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!portList->currentText().trimmed().isEmpty()) ConnectSoon();
    });

    speedList->setCurrentIndex(0);
    portList->setCurrentIndex(0);
    if (!StartPort.isEmpty()) portList->ChoosePort(StartPort);
    lastPcFolder_ = ui::LoadLastPcFolder();
    ShowStatus();
    ShowCommands();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstAttemptQueued_ || !core_->Session()) return;
    firstAttemptQueued_ = true;
    // Queued, so that the window is on the screen while the first attempt searches the ports.
    QTimer::singleShot(0, this, [this] {
        if (!Busy()) Guard([this] { firstConnect(); });
        // Done when its operations have ended (Idle), or now when none started.
        if (!Busy()) firstAttemptDone_ = true;
    });
}

void MainWindow::firstConnect() {
    // Nobody asked for this attempt: a failure goes to the welcome panel and the status bar.
    core_->Connect(portList->Choice(), SpeedChoice(), true);
}

void MainWindow::ConnectSoon() {
    // The list reports Enter on a text it holds as its own choice, or not at all: one attempt
    // for the key press, whichever spoke.
    if (portChoicePending_) return;
    portChoicePending_ = true;
    QTimer::singleShot(0, this, [this, attempts = connectAttempts_] {
        portChoicePending_ = false;
        if (connectAttempts_ == attempts) Handler(&MainWindow::onPortChosen, true)();
    });
}

void MainWindow::onPortChosen() {
    Connect();
}

void MainWindow::onSpeedChosen() {
    // The session opens the line anew at the new speed.
    Connect();
}

void MainWindow::reconnect() {
    // The session closes the line and opens it afresh, also one that failed.
    Connect();
}

session::LineSpeed MainWindow::SpeedChoice() const {
    return session::SpeedOf(speedList->currentData().toInt()).value_or(session::kDefaultSpeed);
}

void MainWindow::Connect() {
    ++connectAttempts_;
    portList->ShowFound({});
    core_->Connect(portList->Choice(), SpeedChoice());
}

void MainWindow::closeWindow() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While operations are under way the user says whether they end with the window.
    if (const std::optional<kalix::window::Question> question = core_->CloseQuestion()) {
        std::unique_ptr<QMessageBox> box(ui::NewQuestionBox(*question, this));
        box->exec();
        if (ui::ChoiceOf(*box, *question).kind != kalix::window::ChoiceKind::CloseAnyway) {
            event->ignore();
            return;
        }
    }
    ui::Guarded([this] {
        try {
            placementStore->SavePlacement();
        } catch (...) {
            // A placement that cannot be stored must not keep the window open.
            ui::ReportCurrentException();
        }
        // The session ends with the window: its thread stops and the line closes, after the
        // folder it serves.
        EndFolderMount();
        core_->Close();
        objectList->setAcceptDrops(false);
    });
    event->accept();
}
