// The main window: creation, layout and the wiring of the controls' signals.
#include "ui/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "link/Server.h"
#include "support/windowsPosSave.h"
#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "ui/MainWindowBusy.h"
#include "ui/PortList.h"

using kalix::ListCommPorts;

std::function<std::string()> MainWindow::PortLister = ListCommPorts;

namespace {

constexpr int kRefreshInterval = 1000;
constexpr int kTreeWidth = 153;
constexpr int kStatusPanel0Width = 250;
constexpr int kStatusPanel1Width = 100;
// Earlier versions stored the window's placement under this group: the name stays so that
// their placement still loads.
constexpr char kPlacementGroup[] = "Form1";

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(kPlacementGroup);
    CreateActions();
    CreateComponents();
    CreateMenus();
    ConnectHandlers();
    Guard([this] { startUp(); });
    creating_ = false;
    if (showWhenCreated_) setVisible(true);
}

MainWindow::~MainWindow() {
    // The children outlive this part of the window: keep their last signals from arriving.
    refreshTimer->stop();
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void MainWindow::CreateComponents() {
    resize(428, 332);
    move(70, 153);

    connectionBar = new QToolBar(this);
    connectionBar->setObjectName("connectionBar");
    connectionBar->setMovable(false);
    connectionBar->setFloatable(false);
    connectionBar->setIconSize(QSize(ui::kImageSize, ui::kImageSize));
    connectionBar->setMinimumHeight(29);
    connectionBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, connectionBar);

    connectLabel = new QLabel("  Connect using:", connectionBar);
    connectLabel->setObjectName("connectLabel");
    connectLabel->setMinimumWidth(77);
    connectLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connectionBar->addWidget(connectLabel);
    connectionBar->addSeparator();

    portList = new TPortList(connectionBar);
    portList->setObjectName("portList");
    portList->setToolTip("Select a comm port");
    portList->setMinimumWidth(81);
    // Port names here are paths, longer than the designed width.
    portList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connectionBar->addWidget(portList);
    connectionBar->addSeparator();

    reconnectButton = new QToolButton(connectionBar);
    reconnectButton->setObjectName("reconnectButton");
    reconnectButton->setIcon(ui::ImageListIcon(ui::imCable));
    reconnectButton->setToolTip("Reconnect");
    reconnectButton->setAutoRaise(true);
    connectionBar->addWidget(reconnectButton);

    speedList = new QComboBox(connectionBar);
    speedList->setObjectName("speedList");
    speedList->setMinimumWidth(72);
    speedList->addItems({"9600", "4800", "2400", "1200"});
    connectionBar->addWidget(speedList);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splitter");
    splitter->setHandleWidth(3);
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);

    directoryTree = new QTreeWidget(splitter);
    directoryTree->setObjectName("directoryTree");
    directoryTree->setHeaderHidden(true);
    directoryTree->setColumnCount(1);
    directoryTree->setIndentation(19);
    directoryTree->setIconSize(QSize(ui::kImageSize, ui::kImageSize));
    directoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    directoryTree->setMouseTracking(true);
    directoryTree->setAcceptDrops(false);

    objectList = new TListView(splitter);
    objectList->setObjectName("objectList");
    splitter->addWidget(directoryTree);
    splitter->addWidget(objectList);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kTreeWidth, width() - kTreeWidth});

    statusLine = new QStatusBar(this);
    statusLine->setObjectName("statusLine");
    statusLine->setSizeGripEnabled(true);
    for (int i = 0; i < 2; ++i) {
        statusPanels[i] = new QLabel(statusLine);
        statusPanels[i]->setObjectName(QString("statusPanel%1").arg(i));
        statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    // Fixed widths keep a long status text from widening the window.
    statusPanels[0]->setFixedWidth(kStatusPanel0Width);
    statusPanels[1]->setMinimumWidth(kStatusPanel1Width);
    statusPanels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLine->addWidget(statusPanels[0]);
    statusLine->addWidget(statusPanels[1], 1);
    setStatusBar(statusLine);

    waitPanel = new QLabel("Please wait while connecting", this);
    waitPanel->setObjectName("waitPanel");
    waitPanel->setAlignment(Qt::AlignCenter);
    waitPanel->setWordWrap(true);
    waitPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    waitPanel->setLineWidth(2);
    waitPanel->setAutoFillBackground(true);
    waitPanel->setGeometry(96, 112, 185, 81);
    waitPanel->hide();

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName("refreshTimer");
    refreshTimer->setInterval(kRefreshInterval);

    placementStore = new TWindowPosSave(this);
    placementStore->setObjectName("placementStore");
    placementStore->SetMainKey("Corvane\\Ferrow Tethra kit");
}

std::function<void()> MainWindow::Handler(void (MainWindow::*handler)(), bool needsLine) {
    return [this, handler, needsLine] {
        // A command, by its shortcut or a menu, comes before a slow click's rename.
        objectList->CancelPendingEdit();
        if (needsLine && Busy()) return;
        Guard([&] { (this->*handler)(); });
    };
}

void MainWindow::ConnectHandlers() {
    connect(portList, &QComboBox::activated, this, Handler(&MainWindow::onPortChosen, true));
    connect(speedList, &QComboBox::activated, this, Handler(&MainWindow::onSpeedChosen, true));
    // The cable is the File menu's (Re)Connect; the menu keeps its text without a picture.
    connect(reconnectButton, &QToolButton::clicked, reconnectAction, &QAction::trigger);
    // A tick during an operation is refused and comes again a second later.
    connect(refreshTimer, &QTimer::timeout, this, Handler(&MainWindow::refresh, true));

    // The open-folder picture follows the selection, whatever else runs.
    connect(directoryTree, &QTreeWidget::currentItemChanged, this,
            [](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (previous) SetNodeOpen(previous, false);
                if (current) SetNodeOpen(current, true);
            });
    connect(directoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // While an operation runs the program changes the selection itself and shows the
        // directory it means.
        if (Busy()) return;
        Guard([&] { showDirectory(node); });
    });

    connect(objectList, &TListView::KeyDown, this, [this](QKeyEvent* event) {
        const int key = event->key();
        const Qt::KeyboardModifiers shift = event->modifiers();
        Guard([&] { onListKey(key, shift); });
    });
    // F2 renames in the list only; the tree's names are not edited.
    renameAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    objectList->addAction(renameAction);
    connect(objectList, &TListView::SlowSecondClick, this,
            Handler(&MainWindow::renameSelected, true));
    connect(objectList, &TListView::SelectionChanged, this, [this] { EnableSelectionCommands(); });
    connect(objectList, &TListView::DoubleClicked, this,
            Handler(&MainWindow::onListDoubleClicked, false));
    // After the editor has closed: a rename waits on the line.
    connect(
        objectList, &TListView::Edited, this,
        [this](int item, const QString& oldCaption, const QString& newCaption) {
            Guard([&] { renameObject(item, oldCaption, newCaption); });
        },
        Qt::QueuedConnection);
    connect(objectList, &TListView::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at) {
                onListMousePress(button, shift, at);
            });
    connect(objectList, &TListView::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at) {
                onListMouseRelease(button, shift, at);
            });
    connect(objectList, &TListView::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& at) {
                Guard([&] { onListMouseMove(buttons, shift, at); });
            });
    objectList->OnDrop = [this](const QMimeData* data, Qt::KeyboardModifiers shift,
                                const QPoint& at) { return TakeDrop(data, shift, at); };
    connect(objectList, &TListView::ContextPopup, this,
            [this](const QPoint& at) { contextMenu->popup(at); });
}

QTreeWidgetItem* MainWindow::RootNode() const {
    return directoryTree->topLevelItem(0);
}

QString MainWindow::StatusText(int panel) const {
    return statusPanels[panel]->text();
}

void MainWindow::setVisible(bool visible) {
    if (creating_) {
        showWhenCreated_ = visible;
        return;
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::ProcessMessages() {
    // During an operation the user's input waits until it has ended, so that nothing the
    // user does can start a second operation on the line.
    QCoreApplication::processEvents(Busy() ? QEventLoop::ExcludeUserInputEvents
                                           : QEventLoop::AllEvents);
}

void MainWindow::SetBusy(bool busy) {
    menuBar()->setEnabled(!busy);
    connectionBar->setEnabled(!busy);
}

void MainWindow::ShowWaitPanel() {
    waitPanel->show();
    waitPanel->raise();
    ProcessMessages();
}

void MainWindow::HideWaitPanel() {
    waitPanel->hide();
}
