// TForm1: creation, the connection controls, the status callback and closing.
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "link/CalcObject.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "link/Server.h"
#include "ui/Unit1.h"
#include "ui/Unit1Busy.h"
#include "ui/status.h"
#include "support/windowsPosSave.h"

using kalix::TCalcObject;
using kalix::TXModemServer;

namespace {

// Both texts are entries of the port box and are also handed to OpenLine as they stand, so a
// changed caption changes what the server receives.
constexpr char kAuto[] = "Auto";
constexpr char kDisconnect[] = "disconnect";

// The port names one per line, in the case-insensitive order of the user's locale, compared
// character by character (COM10 before COM2).
QStringList SortedPorts(const std::string& joined) {
    // An empty string gives no entries, and a trailing line break adds no blank one.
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

void TForm1::FormCreate() {
    ui::SetApplicationTitle(DeviceName() + " Tethra Kit");
    setWindowTitle(DeviceName() + " Tethra Kit");

    server_ = std::make_unique<TXModemServer>(std::make_unique<TForm6>());
    server_->OnStatus = [this](TXModemServer& server, const std::string& text) {
        ServerStatus(server, text);
    };
    server_->PortLister = PortLister;

    WindowPosSave1->LoadPlacement(true, true);

    // The server has to exist first, as the root object is given its pointer.
    root_ = std::make_unique<TCalcObject>(server_.get(), "\\", 0, 0);
    // AddNode does not fit here: it takes the caption from the object's name, which is a
    // backslash, while the root shows the device name.
    auto* rootNode = new QTreeWidgetItem(TreeView1, QStringList(DeviceName()));
    rootNode->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(root_.get())));
    rootNode->setIcon(0, ui::ImageListIcon(ui::imClosedFolder));

    ListView1->setAcceptDrops(true);

    ComboBox1->clear();
    ComboBox1->addItem(kAuto);
    // Without a lister the box still offers "Auto" and "disconnect".
    ComboBox1->addItems(SortedPorts(PortLister ? PortLister() : std::string()));
    ComboBox1->addItem(kDisconnect);

    // Connect reads both boxes, so each needs its selection before ComboBox1Change opens the first
    // connection.
    ComboBox2->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);

    ComboBox1Change();
}

void TForm1::WaitForPendingRefresh() {
    // User input is held back so that no new command starts during the wait, while timer events
    // still run. WaitForMoreEvents sleeps between events instead of spinning.
    while (Timer1->isActive())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
}

void TForm1::ComboBox1Change() {
    Connect(false);
}

void TForm1::ComboBox2Change() {
    Connect(true);
}

void TForm1::ToolButton4Click() {
    ComboBox1Change();
}

void TForm1::Connect(bool speedChange) {
    // Waits before TBusy marks the window busy, because handlers that need the line are refused
    // from then on.
    WaitForPendingRefresh();
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    SetControlsEnabled(false);

    const QString portText = ComboBox1->currentText();
    // Returns before the enabling step below is set up, so the controls stay disabled after a
    // disconnect.
    if (portText == kDisconnect) {
        server_->OpenLine(kDisconnect);
        return;
    }
    // Runs on leaving the function, also by an exception, so the controls follow the real state of
    // the line even after a failed opening.
    TFinally enable([this] { SetControlsEnabled(server_->IsConnected()); });
    const std::string port = portText.toStdString();
    const std::string speed = ComboBox2->currentText().toStdString();
    // A speed change opens the line first and sets the rate on it afterwards; a port change sets
    // the rate before opening.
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

    // After a port change with NoVersion set, nothing is listed and the tree keeps its bare root.
    // A speed change lists the root in either case.
    if (speedChange || !server_->NoVersion) {
        TreeView1Change(rootNode);
        if (!speedChange) ShowVersionAndMemory();
    }
}

void TForm1::SetControlsEnabled(bool on) {
    connected_ = on;
    // Drop, paste and delete test the list's enabled state before they use the line, so this does
    // more than grey it out.
    ListView1->setEnabled(on);
    TreeView1->setEnabled(on);
    Delete1->setEnabled(on);
    Refresh1->setEnabled(on);
    Pastel1->setEnabled(on);
    Copy1->setEnabled(on);
}

void TForm1::ServerStatus(TXModemServer& /*server*/, const std::string& text) {
    // Decoded as UTF-8, unlike the calculator's replies, which go through FromCalculator.
    // ShowVersionAndMemory writes to the same panel and replaces this text.
    StatusPanel[0]->setText(QString::fromStdString(text));
    ProcessMessages();
}

void TForm1::Close1Click() {
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Refused while an operation is under way: it owns the line.
    if (!Panel1->isHidden() || Busy()) {
        event->ignore();
        return;
    }
    // The inner try covers the placement alone, so the line and the drops are still dealt with
    // when saving fails.
    ui::Guarded([this] {
        try {
            WindowPosSave1->SavePlacement();
        } catch (...) {
            // A placement that cannot be stored must not keep the window open.
            ui::ReportCurrentException();
        }
        server_->OpenLine("");
        ListView1->setAcceptDrops(false);
    });
    event->accept();
}
