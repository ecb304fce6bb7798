// The main window: creation, layout and the wiring of the controls' signals.
#include "ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <exception>
#include <variant>

#include "mount/FolderMount.h"
#include "session/Vocabulary.h"
#include "support/windowsPosSave.h"
#include "ui/ButtonReleaseWatch.h"
#include "ui/ErrorReport.h"
#include "ui/HelpWindow.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "ui/MainWindowOperation.h"
#include "ui/OperationsPopup.h"
#include "ui/PortList.h"
#include "ui/TransferDialog.h"
#include "window/CommandTable.h"

using kalix::session::ListCommPorts;

kalix::session::PortLister MainWindow::PortLister = ListCommPorts;
QStringList MainWindow::HelpFolders;
bool MainWindow::WalkAfterConnect = false;
QString MainWindow::StartPort;

namespace {

// Long enough to span the repeat of a held key or quick presses, short enough not to be felt.
constexpr int kTreeMoveDelay = 300;
constexpr int kTreeWidth = 180;
constexpr int kStatusPanel0MinimumWidth = 120;
// A first start opens at this size, or smaller on a small screen.
constexpr QSize kFirstSize(760, 500);
// The share of the screen a first start may take at most.
constexpr double kMostOfScreen = 0.9;
// Earlier versions stored the window's placement under this group: the name stays so that
// their placement still loads.
constexpr char kPlacementGroup[] = "Form1";

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(kPlacementGroup);
    if (HelpFolders.isEmpty()) HelpFolders = HelpWindow::DefaultFolders();
    // Every call of the core's session comes to the window's thread through its event queue.
    kalix::window::CoreOptions options;
    options.deviceName = DeviceName().toStdString();
    options.portLister = PortLister;
    options.walkAfterConnect = WalkAfterConnect;
    core_ = std::make_unique<kalix::window::WindowCore>(
        [this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        },
        static_cast<kalix::window::Listener&>(*this), std::move(options));
    owedTimer_.setInterval(250);
    connect(&owedTimer_, &QTimer::timeout, this, &MainWindow::ShowOperations);
    ui::SetReportOwner(this);
    CreateActions();
    CreateComponents();
    CreateMenus();
    ConnectHandlers();
    Guard([this] { startUp(); });
    creating_ = false;
    if (showWhenCreated_) setVisible(true);
}

MainWindow::~MainWindow() {
    EndFolderMount();
    // The session's thread ends first: nothing it still delivers can reach a window in pieces.
    core_->Close();
    // The children outlive this part of the window: keep their last signals from arriving.
    treeMoveTimer->stop();
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void MainWindow::CreateComponents() {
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
    reconnectButton->setText("Reconnect");
    reconnectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    reconnectButton->setToolTip("Close the line and connect again with the port and speed chosen");
    reconnectButton->setAutoRaise(true);
    connectionBar->addWidget(reconnectButton);

    speedList = new QComboBox(connectionBar);
    speedList->setObjectName("speedList");
    speedList->setMinimumWidth(72);
    for (const kalix::session::LineSpeed speed : kalix::session::kLineSpeeds)
        speedList->addItem(QString::number(kalix::session::BitsPerSecond(speed)),
                           kalix::session::BitsPerSecond(speed));
    connectionBar->addWidget(speedList);

    // The commands between the calculator and PC folders, where they are found without menus.
    commandBar = new QToolBar(this);
    commandBar->setObjectName("commandBar");
    commandBar->setMovable(false);
    commandBar->setFloatable(false);
    commandBar->toggleViewAction()->setVisible(false);
    commandBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const kalix::window::CommandRow& row : kalix::window::Commands())
        if (row.onToolBar) commandBar->addAction(ActionOf(row.command));
    // A row of its own: beside the connection controls the last commands went behind the
    // overflow arrow at the first size.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, commandBar);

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

    listArea = new QStackedWidget(splitter);
    listArea->setObjectName("listArea");
    objectList = new TListView(listArea);
    objectList->setObjectName("objectList");
    noCalculatorHint = new QLabel(listArea);
    noCalculatorHint->setObjectName("noCalculatorHint");
    ShowWelcome();
    noCalculatorHint->setTextFormat(Qt::RichText);
    noCalculatorHint->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    connect(noCalculatorHint, &QLabel::linkActivated, this,
            [this](const QString& link) { Guard([&] { onWelcomeLink(link); }); });
    noCalculatorHint->setWordWrap(true);
    noCalculatorHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noCalculatorHint->setMargin(12);
    noCalculatorHint->setAutoFillBackground(true);
    noCalculatorHint->setBackgroundRole(QPalette::Base);
    listArea->addWidget(objectList);
    listArea->addWidget(noCalculatorHint);
    listArea->setCurrentWidget(objectList);
    splitter->addWidget(directoryTree);
    splitter->addWidget(listArea);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kTreeWidth, kFirstSize.width() - kTreeWidth});

    statusLine = new QStatusBar(this);
    statusLine->setObjectName("statusLine");
    statusLine->setSizeGripEnabled(true);
    for (int i = 0; i < 2; ++i) {
        statusPanels[i] = new QLabel(statusLine);
        statusPanels[i]->setObjectName(QString("statusPanel%1").arg(i));
        statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        statusPanels[i]->setFrameShadow(QFrame::Sunken);
    }
    // The first panel takes the spare width; a long text never widens the window, it shows
    // whole in the tool tip when the window is too narrow for it.
    statusPanels[0]->setMinimumWidth(kStatusPanel0MinimumWidth);
    statusPanels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusPanels[1]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    walkPanel = new QLabel(statusLine);
    walkPanel->setObjectName("walkPanel");
    walkPanel->hide();
    operationsButton = new QToolButton(statusLine);
    operationsButton->setObjectName("operationsButton");
    operationsButton->setAutoRaise(true);
    operationsButton->setToolTip("The operations on the line: what runs, what waits; Cancel");
    operationsButton->hide();
    operationsPopup = new OperationsPopup(this);
    statusLine->addWidget(statusPanels[0], 1);
    statusLine->addWidget(walkPanel, 0);
    statusLine->addWidget(operationsButton, 0);
    statusLine->addWidget(statusPanels[1], 0);
    setStatusBar(statusLine);

    waitPanel = new QLabel(this);
    waitPanel->setObjectName("waitPanel");
    waitPanel->setAlignment(Qt::AlignCenter);
    waitPanel->setWordWrap(false);
    waitPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    waitPanel->setLineWidth(2);
    waitPanel->setAutoFillBackground(true);
    waitPanel->setMargin(16);
    // It says what the line does; the list below it stays open to the pointer.
    waitPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    waitPanel->hide();

    transferDialog = new TransferDialog(this);
    transferDialog->setObjectName("transferDialog");

    treeMoveTimer = new QTimer(this);
    treeMoveTimer->setObjectName("treeMoveTimer");
    treeMoveTimer->setSingleShot(true);
    treeMoveTimer->setInterval(kTreeMoveDelay);
    directoryTree->installEventFilter(this);
    directoryTree->viewport()->installEventFilter(this);

    placementStore = new TWindowPosSave(this);
    placementStore->setObjectName("placementStore");
    placementStore->SetMainKey("Corvane\\Ferrow Tethra kit");

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * kMostOfScreen : kFirstSize;
    resize(kFirstSize.expandedTo(sizeHint()).boundedTo(room));
    PlaceOnScreen();
}

void MainWindow::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room.size() * kMostOfScreen));
    QRect frame = frameGeometry();
    frame.moveCenter(room.center());
    move(frame.topLeft());
}

std::function<void()> MainWindow::Handler(void (MainWindow::*handler)(), bool needsLine) {
    return [this, handler, needsLine] {
        // A command, by its shortcut or a menu, comes before a slow click's rename.
        objectList->CancelPendingEdit();
        // One that needs the line waits in the session's queue behind what runs.
        if (needsLine && !core_->Session()) return;
        Guard([&] { (this->*handler)(); });
    };
}

std::function<void()> MainWindow::CoreHandler(kalix::window::Command command, bool needsLine) {
    return [this, command, needsLine] {
        objectList->CancelPendingEdit();
        if (needsLine && !core_->Session()) return;
        Guard([&] { core_->Run(command); });
    };
}

void MainWindow::ConnectHandlers() {
    // An entry chosen; Enter in the list's field with a path typed comes as that path alone
    // (MainWindowConnection.cpp), not as the entry the field stood on.
    connect(portList, &QComboBox::activated, this,
            [this, chosen = Handler(&MainWindow::onPortChosen, true)] {
                if (!portList->Typed()) chosen();
            });
    connect(speedList, &QComboBox::activated, this, Handler(&MainWindow::onSpeedChosen, true));
    // The cable is the File menu's (Re)Connect; the menu keeps its text without a picture.
    connect(reconnectButton, &QToolButton::clicked, reconnectAction, &QAction::trigger);
    connect(transferDialog, &TransferDialog::CancelRequested, this, [this] { cancelRunning(); });
    connect(operationsButton, &QToolButton::clicked, this, [this] { showOperations(); });
    connect(operationsPopup, &OperationsPopup::CancelRequested, this,
            [this](std::uint64_t id) { core_->CancelOperation(id); });

    // The open-folder picture follows the selection, whatever else runs.
    connect(directoryTree, &QTreeWidget::currentItemChanged, this,
            [](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (previous) SetNodeOpen(previous, false);
                if (current) SetNodeOpen(current, true);
            });
    connect(directoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // The program chose the node itself and shows the directory it means.
        if (selectingNode_ || !core_->Session()) return;
        // Keys held down move through folders: only the one they stop on is read.
        if (treeKeyMove_) {
            treeKeyMove_ = false;
            treeMoveTimer->start();
            return;
        }
        treeMoveTimer->stop();
        Guard([&] { showDirectory(node); });
    });
    connect(treeMoveTimer, &QTimer::timeout, this, [this] {
        if (!core_->Session()) return;
        Guard([this] { showDirectory(directoryTree->currentItem()); });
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
    connect(objectList, &TListView::SelectionChanged, this, [this] { SelectionToCore(); });
    connect(objectList, &TListView::DoubleClicked, this,
            [this](int item) { Guard([&] { onListDoubleClicked(item); }); });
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

void MainWindow::cancelRunning() {
    core_->CancelRunning();
}

void MainWindow::showOperations() {
    operationsPopup->SetOperations(core_->OperationRows());
    operationsPopup->PopUpAbove(operationsButton->mapToGlobal(QPoint(0, 0)));
}

void MainWindow::BeginOperation() {
    ++busy_;
    ShowStatus();
}

void MainWindow::EndOperation() {
    --busy_;
    ShowStatus();
    if (!Busy()) Idle();
}

bool MainWindow::Guard(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        ui::Guarded([&] {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                // The state first, so that the window behind the message box already shows it.
                core_->SetStatus(
                    QString::fromUtf8(e.what()).section('\n', 0, 0).trimmed().toStdString());
                throw;
            }
        });
        return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The tree moves its selection while it handles the press; a release ends the move.
    if (watched == directoryTree && event->type() == QEvent::KeyPress) treeKeyMove_ = true;
    if (watched == directoryTree && event->type() == QEvent::KeyRelease) treeKeyMove_ = false;
    if (watched == directoryTree->viewport() && event->type() == QEvent::MouseButtonPress)
        treeKeyMove_ = false;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ShowState(const QString& text) {
    core_->SetStatus(text.toStdString());
}
