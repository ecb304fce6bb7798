// The main window: start-up, the connection controls, the status callback and closing.
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <string_view>

#include "link/CalcObject.h"
#include "link/Server.h"
#include "support/windowsPosSave.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowBusy.h"
#include "ui/PortList.h"
#include "ui/TransferDialog.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

constexpr char kDisconnect[] = "disconnect";
constexpr char kLineLostText[] = "The line to the calculator was lost";

// A failure in a few words for the status bar: its first line, without the box's wrapping.
QString ShortText(const QString& text) {
    QString line = text.section('\n', 0, 0).trimmed();
    if (line.startsWith("Error (") && line.endsWith(')')) line = line.mid(7, line.size() - 8);
    return line;
}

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

    server_ = std::make_unique<TXModemServer>(std::make_unique<TransferDialog>());
    server_->OnStatus = [this](TXModemServer& server, const std::string& text) {
        ServerStatus(server, text);
    };
    server_->PortLister = PortLister;

    placementStore->LoadPlacement(true, true);
    // A placement stored on a monitor that is gone, or at another scale, would open the window
    // where nobody sees it.
    if (!OnSomeScreen(frameGeometry())) PlaceOnScreen();

    root_ = std::make_unique<TCalcObject>(server_.get(), "\\", 0, 0);
    auto* rootNode = new QTreeWidgetItem(directoryTree, QStringList(DeviceName()));
    rootNode->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(root_.get())));
    rootNode->setIcon(0, ui::ImageListIcon(ui::imClosedFolder));

    objectList->setAcceptDrops(true);

    portList->Lister = PortLister;
    portList->clear();
    portList->Reload();

    speedList->setCurrentIndex(0);
    portList->setCurrentIndex(0);
    ShowState("Not connected yet");
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstAttemptQueued_ || !server_) return;
    firstAttemptQueued_ = true;
    // Queued, so that the window is on the screen while the first attempt searches the ports.
    QTimer::singleShot(0, this, [this] {
        if (!Busy()) Guard([this] { firstConnect(); });
        firstAttemptDone_ = true;
    });
}

void MainWindow::firstConnect() {
    onPortChosen();
}

void MainWindow::WaitForPendingRefresh() {
    while (refreshTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
}

void MainWindow::onPortChosen() {
    Connect(false);
}

void MainWindow::onSpeedChosen() {
    Connect(true);
}

void MainWindow::reconnect() {
    // A line that failed is opened afresh; an open line of the same name would be kept.
    if (!connected_) server_->OpenLine(kDisconnect);
    onPortChosen();
}

bool MainWindow::Guard(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        bool lineFailed = false;
        try {
            std::rethrow_exception(failure);
        } catch (const kalix::Exception& e) {
            lineFailed = std::string_view(e.what()) == kalix::ConnectionError;
        } catch (...) {
        }
        // The state first, so that the window behind the message box already shows it.
        if (lineFailed || (connected_ && !server_->IsConnected()))
            ui::Guarded([this] { LineLost(); });
        ui::Guarded([&] {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                if (!waitPanel->isHidden()) HideWaitPanel();
                // A lost line keeps its own summary, the cause of the state the window is in.
                if (!lineFailed) ShowState(ShortText(QString::fromUtf8(e.what())));
                if (!connected_) ShowNotConnected();
                throw;
            }
        });
        return false;
    }
}

void MainWindow::LineLost() {
    if (!connected_) return;
    server_->OpenLine(kDisconnect);
    SetControlsEnabled(false);
    ShowState(kLineLostText);
    ShowNotConnected();
}

void MainWindow::Connect(bool speedChange) {
    WaitForPendingRefresh();
    TBusy busy(*this);
    const QString portText = portList->currentText();
    ShowWaitPanel(portText == kDisconnect ? QString("Disconnecting\u2026")
                  : portText == "Auto"    ? QString("Looking for the calculator\u2026")
                                          : "Connecting to " + portText + "\u2026");
    TFinally hide([this] { HideWaitPanel(); });
    SetControlsEnabled(false);

    if (portText == kDisconnect) {
        server_->OpenLine(kDisconnect);
        ShowState("Not connected");
        statusPanels[1]->clear();
        return;
    }
    TFinally enable([this] {
        SetControlsEnabled(server_->IsConnected());
        if (!connected_) ShowNotConnected();
    });
    const std::string port = portText.toStdString();
    const std::string speed = speedList->currentText().toStdString();
    if (speedChange) {
        server_->OpenLine(port);
        server_->SetBaudRate(speed);
    } else {
        server_->SetBaudRate(speed);
        server_->OpenLine(port);
    }

    // The nodes go before the objects they refer to.
    QTreeWidgetItem* rootNode = RootNode();
    qDeleteAll(rootNode->takeChildren());
    root_->ClearChildren();

    if (speedChange || !server_->NoVersion) {
        // The top folder is chosen and open, as a file manager starts.
        directoryTree->setCurrentItem(rootNode);
        showDirectory(rootNode);
        rootNode->setExpanded(true);
        if (!speedChange) ShowVersionAndMemory();
    }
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
    for (QAction* item : {newFolderAction, backUpAction, restoreAction}) item->setEnabled(on);
}

void MainWindow::ServerStatus(TXModemServer& /*server*/, const std::string& text) {
    ShowState(QString::fromStdString(text));  // the link's texts are UTF-8
    ProcessMessages();
}

void MainWindow::closeWindow() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Refused while an operation is under way: it owns the line.
    if (!waitPanel->isHidden() || Busy()) {
        event->ignore();
        return;
    }
    ui::Guarded([this] {
        try {
            placementStore->SavePlacement();
        } catch (...) {
            // A placement that cannot be stored must not keep the window open.
            ui::ReportCurrentException();
        }
        server_->OpenLine("");
        objectList->setAcceptDrops(false);
    });
    event->accept();
}
