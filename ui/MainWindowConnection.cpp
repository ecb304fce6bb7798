// The main window: start-up, the connection controls, the status callback and closing.
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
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

void MainWindow::Guard(const std::function<void()>& command) {
    try {
        command();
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
        ui::Guarded([&] { std::rethrow_exception(failure); });
    }
}

void MainWindow::LineLost() {
    if (!connected_) return;
    server_->OpenLine(kDisconnect);
    SetControlsEnabled(false);
    statusPanels[0]->setText(kLineLostText);
    statusPanels[1]->clear();
}

void MainWindow::Connect(bool speedChange) {
    WaitForPendingRefresh();
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    SetControlsEnabled(false);

    const QString portText = portList->currentText();
    if (portText == kDisconnect) {
        server_->OpenLine(kDisconnect);
        return;
    }
    TFinally enable([this] { SetControlsEnabled(server_->IsConnected()); });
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
        showDirectory(rootNode);
        if (!speedChange) ShowVersionAndMemory();
    }
}

void MainWindow::SetControlsEnabled(bool on) {
    connected_ = on;
    objectList->setEnabled(on);
    directoryTree->setEnabled(on);
    deleteAction->setEnabled(on);
    refreshAction->setEnabled(on);
    pasteAction->setEnabled(on);
    copyAction->setEnabled(on);
}

void MainWindow::ServerStatus(TXModemServer& /*server*/, const std::string& text) {
    statusPanels[0]->setText(QString::fromStdString(text));  // the link's texts are UTF-8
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
