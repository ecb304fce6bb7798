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
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"
#include "ui/OperationsPopup.h"
#include "ui/PortList.h"
#include "ui/TransferDialog.h"

namespace session = kalix::session;

namespace {

constexpr char kLineLostText[] = "The line to the calculator was lost";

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

    // Every call of the session comes to the window's thread through its event queue, and goes
    // with the window.
    session::Observer observer;
    observer.status = [this](const std::string& text) { ServerStatus(text); };
    observer.transferStarted = [this](const std::string& caption) { TransferStarted(caption); };
    observer.transferReport = [this](const session::TransferReport& r) { TransferReport(r); };
    observer.transferEnded = [this](bool) { TransferEnded(); };
    observer.transferCounted = [this](const session::TransferCounts& c) { TransferCounted(c); };
    observer.job = [this](const kalix::backup::TJobProgress& progress) {
        if (jobDialog_) jobDialog_->JobProgress(progress);
    };
    observer.queue = [this](int, const std::string&) { QueueChanged(); };
    session_ = std::make_unique<session::Session>(
        [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        std::move(observer));
    session_->SetPortLister(PortLister);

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
    // A path typed into the list and Enter: that port is tried. An entry of the list chosen by
    // its text comes as the list's own choice.
    // The field can report one Enter more than once: one attempt per key press.
    connect(portList->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (typedPortPending_) return;
        typedPortPending_ = true;
        QTimer::singleShot(0, this, [this] {
            typedPortPending_ = false;
            if (portList->Typed() && !portList->currentText().trimmed().isEmpty())
                Handler(&MainWindow::onPortChosen, true)();
        });
    });

    speedList->setCurrentIndex(0);
    portList->setCurrentIndex(0);
    if (!StartPort.isEmpty()) portList->ChoosePort(StartPort);
    lastPcFolder_ = QDir::homePath();
    ShowState("Not connected yet");
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstAttemptQueued_ || !session_) return;
    firstAttemptQueued_ = true;
    // Queued, so that the window is on the screen while the first attempt searches the ports.
    QTimer::singleShot(0, this, [this] {
        if (!Busy()) {
            quietFailures_ = true;
            Guard([this] { firstConnect(); });
            if (!Busy()) quietFailures_ = false;
        }
        // Done when its operations have ended (EndOperation), or now when none started.
        if (!Busy()) firstAttemptDone_ = true;
    });
}

void MainWindow::firstConnect() {
    onPortChosen();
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

void MainWindow::StartWalk() {
    StopWalk();
    if (!WalkAfterConnect) return;
    walking_ = true;
    walkPanel->setText("Reading the tree\u2026");
    walkPanel->show();
    // A walk stopped for a new one may still report; only the last one's reports count.
    const int generation = ++walkGeneration_;
    walk_ = session_->Walk(
        {},
        [this, generation](const session::WalkReport& report) {
            if (generation != walkGeneration_) return;
            // The tree grows as the walk lists; the list shows what it lists when it is the
            // folder chosen and still empty for want of a listing.
            if (QTreeWidgetItem* node = NodeOf(report.folder)) SyncNodes(node, report.listing);
            walkPanel->setText(
                QString("Reading the tree: %1 of %2 folders").arg(report.listed).arg(report.known));
        },
        [this, generation](session::Result<session::Nothing> result) {
            if (generation != walkGeneration_) return;
            walking_ = false;
            if (result.Ok()) {
                walkPanel->setText("Tree read");
                walkPanel->setToolTip("Every folder shows at once without the line");
            } else {
                walkPanel->hide();
                // Nobody asked for the walk: only a line that is gone is worth telling.
                if (result.Failure().Kind() == session::ErrorKind::LineLost) LineLost();
            }
        });
}

void MainWindow::StopWalk() {
    walk_.Cancel();
    walk_ = {};
    ++walkGeneration_;
    walking_ = false;
    walkPanel->hide();
}

void MainWindow::Connect() {
    StopWalk();
    const session::PortChoice port = portList->Choice();
    portList->ShowFound({});
    const bool closing = std::holds_alternative<session::NoPort>(port);
    ShowWaitPanel(closing ? QString("Disconnecting\u2026")
                  : std::holds_alternative<session::AutoPort>(port)
                      ? QString("Looking for the calculator\u2026")
                      : "Connecting to " + portList->currentText() + "\u2026");
    SetControlsEnabled(false);
    running_ = session_->Connect(port, SpeedChoice(),
                                 Ended<session::ConnectionInfo>(
                                     [this, closing, port](session::ConnectionInfo& info) {
                                         connection_ = info;
                                         quietFailures_ = false;
                                         if (closing) {
                                             // The contents stay readable, greyed out.
                                             ShowState("Not connected");
                                             statusPanels[1]->clear();
                                             return;
                                         }
                                         // An old finding would be wrong after a disconnect.
                                         lastCheck_.reset();
                                         ShowWelcome();
                                         version_ = QString::fromStdString(info.version);
                                         if (std::holds_alternative<session::AutoPort>(port))
                                             portList->ShowFound(QString::fromStdString(info.port));
                                         QTreeWidgetItem* rootNode = RootNode();
                                         qDeleteAll(rootNode->takeChildren());
                                         SetControlsEnabled(true);
                                         // The top folder is chosen and open, as a file manager
                                         // starts.
                                         SelectNode(rootNode);
                                         rootNode->setExpanded(true);
                                         ReadFolder({}, session::Freshness::Fresh, [this] {
                                             ReadFreeMemory([this] { ShowConnectedState(); });
                                             StartWalk();
                                         });
                                     },
                                     [this, port, speed = SpeedChoice()](const Error& e) {
                                         quietFailures_ = false;
                                         connection_ = {};
                                         CheckAfterFailure(port, speed, e);
                                     }));
}

void MainWindow::SetControlsEnabled(bool on) {
    connected_ = on;
    if (on) listArea->setCurrentWidget(objectList);
    objectList->setEnabled(on);
    directoryTree->setEnabled(on);
    deleteAction->setEnabled(on);
    refreshAction->setEnabled(on);
    pasteAction->setEnabled(on);
    copyAction->setEnabled(on);
    for (QAction* item :
         {newFolderAction, backUpAction, restoreAction, copyToFolderAction, sendFilesAction})
        item->setEnabled(on);
}

void MainWindow::LineLost() {
    if (!connected_) return;
    StopWalk();
    connection_ = {};
    SetControlsEnabled(false);
    ShowState(kLineLostText);
    ShowNotConnected();
}

void MainWindow::ServerStatus(const std::string& text) {
    const QString shown = QString::fromStdString(text);  // the link's texts are UTF-8
    ShowState(shown);
    emit LinkStatus(shown);
}

void MainWindow::TransferStarted(const std::string& caption) {
    // Inside a job, its dialog shows the object under way.
    if (jobDialog_)
        jobDialog_->TransferStarted(caption);
    else
        transferDialog->Begin(caption);
}

void MainWindow::TransferReport(const session::TransferReport& report) {
    if (jobDialog_)
        jobDialog_->UpdateProgress(report.text, report.kind, report.position, report.total);
    else
        transferDialog->UpdateProgress(report.text, report.kind, report.position, report.total);
}

void MainWindow::TransferEnded() {
    transferDialog->End();
}

void MainWindow::TransferCounted(const session::TransferCounts& counts) {
    lineSentAgain_ += counts.blocksSentAgain;
    session::TransferCounts sum = counts;
    sum.blocksSentAgain = lineSentAgain_;
    if (const std::string text = session::LineStatusText(sum); !text.empty())
        ShowState(QString::fromStdString(text));
}

void MainWindow::closeWindow() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While operations are under way the user says whether they end with the window.
    if (Busy()) {
        QMessageBox box(QMessageBox::Question, ui::ApplicationTitle(),
                        "Operations on the calculator are under way. Cancel them and close?",
                        QMessageBox::NoButton, this);
        box.setObjectName("closeQuestion");
        QPushButton* close = box.addButton("Cancel Them and &Close", QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton("&Keep Working", QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        if (box.clickedButton() != close) {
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
        // The session ends with the window: its thread stops and the line closes.
        session_.reset();
        connection_ = {};
        objectList->setAcceptDrops(false);
    });
    event->accept();
}
