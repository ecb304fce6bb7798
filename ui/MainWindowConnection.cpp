// The main window: start-up, the connection controls, the status callback and closing.
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "link/CalcObject.h"
#include "link/Server.h"
#include "support/windowsPosSave.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowBusy.h"
#include "ui/TransferDialog.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

constexpr char kAuto[] = "Auto";
constexpr char kDisconnect[] = "disconnect";

// The port names one per line, in the case-insensitive order of the user's locale, compared
// character by character (COM10 before COM2).
QStringList SortedPorts(const std::string& joined) {
    QStringList ports = QString::fromStdString(joined).split('\n', Qt::SkipEmptyParts);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::stable_sort(ports.begin(), ports.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return ports;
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

    root_ = std::make_unique<TCalcObject>(server_.get(), "\\", 0, 0);
    auto* rootNode = new QTreeWidgetItem(directoryTree, QStringList(DeviceName()));
    rootNode->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(root_.get())));
    rootNode->setIcon(0, ui::ImageListIcon(ui::imClosedFolder));

    objectList->setAcceptDrops(true);

    portList->clear();
    portList->addItem(kAuto);
    portList->addItems(SortedPorts(PortLister ? PortLister() : std::string()));
    portList->addItem(kDisconnect);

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
    onPortChosen();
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
    statusPanels[0]->setText(QString::fromStdString(text));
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
