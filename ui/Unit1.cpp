// TForm1: creation, layout, menus and the wiring of the handlers.
#include "ui/Unit1.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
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

#include "ui/ErrorReport.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "link/Server.h"
#include "ui/Unit1Busy.h"
#include "support/windowsPosSave.h"

using kalix::ListCommPorts;

TForm1* Form1 = nullptr;

std::function<std::string()> TForm1::PortLister = ListCommPorts;

namespace {

constexpr int kRefreshInterval = 1000;
constexpr int kTreeWidth = 153;
constexpr int kStatusPanel0Width = 250;
constexpr int kStatusPanel1Width = 100;

// The menu owns the action, so callers keep the pointer without deleting it.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    return action;
}

void AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(name);
}

}  // namespace

// Gives a bare file name, the device name first, with no folder added: a WinHelp file on Windows,
// an HTML page elsewhere.
QString TForm1::HelpFileName() {
#ifdef Q_OS_WIN
    return DeviceName() + " Tethra Kit Help.hlp";
#else
    return DeviceName() + " Tethra Kit Help.html";
#endif
}

// The order matters: widgets and menus must exist before ConnectHandlers passes them to connect,
// and the wiring comes before FormCreate so that signals raised by its changes already reach their
// handlers. While creating_ is set, setVisible only notes the request, so a show() in that time
// does not put a half-built window on screen.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    CreateComponents();
    CreateMenus();
    ConnectHandlers();
    ui::Guarded([this] { FormCreate(); });
    creating_ = false;
    // Only a noted request to show needs carrying out; the window has not been shown yet, so a
    // noted hide already holds.
    if (showWhenCreated_) setVisible(true);
}

TForm1::~TForm1() {
    // The children outlive this part of the window: keep their last signals from arriving.
    Timer1->stop();
    // findChildren goes through all descendants, so widgets inside the toolbar and the splitter
    // are silenced too. Otherwise a selection change during teardown could call a handler that
    // uses members already destroyed.
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

void TForm1::CreateComponents() {
    resize(428, 332);
    move(70, 153);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setIconSize(QSize(ui::kImageSize, ui::kImageSize));
    ToolBar2->setMinimumHeight(29);
    // QMainWindow would offer this action in its own right-click menu; hiding it, and turning
    // context menus off for the window below, keeps that menu away.
    ToolBar2->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar2);

    Label1 = new QLabel("  Connect using:", ToolBar2);
    Label1->setObjectName("Label1");
    Label1->setMinimumWidth(77);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ToolBar2->addWidget(Label1);
    ToolBar2->addSeparator();

    ComboBox1 = new QComboBox(ToolBar2);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setToolTip("Select a comm port");
    ComboBox1->setMinimumWidth(81);
    // Port names here are paths, longer than the designed width.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addSeparator();

    ToolButton4 = new QToolButton(ToolBar2);
    ToolButton4->setObjectName("ToolButton4");
    ToolButton4->setIcon(ui::ImageListIcon(ui::imCable));
    ToolButton4->setToolTip("Reconnect");
    ToolButton4->setAutoRaise(true);
    ToolBar2->addWidget(ToolButton4);

    ComboBox2 = new QComboBox(ToolBar2);
    ComboBox2->setObjectName("ComboBox2");
    ComboBox2->setMinimumWidth(72);
    ComboBox2->addItems({"9600", "4800", "2400", "1200"});
    ToolBar2->addWidget(ComboBox2);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    TreeView1 = new QTreeWidget(Splitter1);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(19);
    TreeView1->setIconSize(QSize(ui::kImageSize, ui::kImageSize));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true);
    TreeView1->setAcceptDrops(false);

    ListView1 = new TListView(Splitter1);
    ListView1->setObjectName("ListView1");
    // Both views joined the splitter when they were created with it as parent; adding them again
    // moves each to the end, which fixes the order: tree 0, list 1. The stretch factor then goes
    // to the list, so a wider window widens the list and not the tree.
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(ListView1);
    Splitter1->setStretchFactor(1, 1);
    // At the width of 428 set above this asks for 153 pixels for the tree and 275 for the list.
    Splitter1->setSizes({kTreeWidth, width() - kTreeWidth});

    StatusBar2 = new QStatusBar(this);
    StatusBar2->setObjectName("StatusBar2");
    StatusBar2->setSizeGripEnabled(true);
    for (int i = 0; i < 2; ++i) {
        StatusPanel[i] = new QLabel(StatusBar2);
        StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanel[i]->setFrameShadow(QFrame::Sunken);
    }
    // Fixed widths keep a long status text from widening the window.
    StatusPanel[0]->setFixedWidth(kStatusPanel0Width);
    StatusPanel[1]->setMinimumWidth(kStatusPanel1Width);
    // Ignored keeps the text's own width out of the layout, so a long text is cut off rather than
    // widening the window; the stretch of 1 below gives this panel the room that is left.
    StatusPanel[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar2->addWidget(StatusPanel[0]);
    StatusBar2->addWidget(StatusPanel[1], 1);
    setStatusBar(StatusBar2);

    // Belongs to the window and to no layout: it floats over the views at the fixed place given
    // below and does not move with a resize.
    Panel1 = new QLabel("Please wait while connecting", this);
    Panel1->setObjectName("Panel1");
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setAutoFillBackground(true);
    Panel1->setGeometry(96, 112, 185, 81);
    Panel1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kRefreshInterval);

    WindowPosSave1 = new TWindowPosSave(this);
    WindowPosSave1->setObjectName("WindowPosSave1");
    WindowPosSave1->SetMainKey("Corvane\\Ferrow Tethra kit");
}

void TForm1::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    Files1 = bar->addMenu("&File");
    Files1->setObjectName("Files1");
    Delete1 = AddItem(Files1, "Delete1", "&Delete");
    Property1 = AddItem(Files1, "Property1", "P&roperties");
    AddSeparator(Files1, "N1");
    Reconnect1 = AddItem(Files1, "Reconnect1", "(R&e)Connect");
    AddSeparator(Files1, "N7");
    Close1 = AddItem(Files1, "Close1", "Close");

    Edit1 = bar->addMenu("&Edit");
    Edit1->setObjectName("Edit1");
    Copy1 = AddItem(Edit1, "Copy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    Pastel1 = AddItem(Edit1, "Pastel1", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    AddSeparator(Edit1, "N2");
    SelectAll1 = AddItem(Edit1, "SelectAll1", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
    InvertSelection1 = AddItem(Edit1, "InvertSelection1", "&Invert Selection");

    View1 = bar->addMenu("&View");
    View1->setObjectName("View1");
    Toolbar1 = AddItem(View1, "Toolbar1", "&Toolbar");
    StatusBar1 = AddItem(View1, "StatusBar1", "Status &Bar");
    AddSeparator(View1, "N4");
    LargeIcons1 = AddItem(View1, "LargeIcons1", "Lar&ge Icons");
    SmallIcons1 = AddItem(View1, "SmallIcons1", "S&mall Icons");
    List1 = AddItem(View1, "List1", "&List");
    Details1 = AddItem(View1, "Details1", "&Details");
    AddSeparator(View1, "N5");
    Refresh1 = AddItem(View1, "Refresh1", "&Refresh", QKeySequence(Qt::Key_F5));
    // A checkable action flips its own mark on a click before triggered arrives. There is no
    // QActionGroup, so Qt does not clear the other view styles when one is chosen.
    for (QAction* item : {Toolbar1, StatusBar1, LargeIcons1, SmallIcons1, List1, Details1})
        item->setCheckable(true);
    LargeIcons1->setVisible(false);

    Help1 = bar->addMenu("&Help");
    Help1->setObjectName("Help1");
    Healp1 = AddItem(Help1, "Healp1", "&Help");
    About1 = AddItem(Help1, "About1", "&About");

    // Twins of items in the main menus, without shortcuts of their own. ConnectHandlers gives both
    // of a pair the same handler, so a change of handler has to be made twice.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Delete2 = AddItem(PopupMenu1, "Delete2", "&Delete");
    Property2 = AddItem(PopupMenu1, "Property2", "P&roperties");
    AddSeparator(PopupMenu1, "N3");
    Copy2 = AddItem(PopupMenu1, "Copy2", "&Copy");
    Pastel2 = AddItem(PopupMenu1, "Pastel2", "&Paste");
    AddSeparator(PopupMenu1, "N6");
    Refresh2 = AddItem(PopupMenu1, "Refresh2", "&Refresh");
}

// Wraps a member function as a slot without arguments; Qt drops whatever the signal carries.
// Busy() is asked when the signal arrives, not when it is connected, so a handler that needs the
// line is refused while an operation runs and works again afterwards. A refused call is dropped,
// not queued.
std::function<void()> TForm1::Handler(void (TForm1::*handler)(), bool needsLine) {
    return [this, handler, needsLine] {
        if (needsLine && Busy()) return;
        ui::Guarded([&] { (this->*handler)(); });
    };
}

void TForm1::ConnectHandlers() {
    // activated comes only from the user's choice; selecting an entry from code does not call the
    // handler.
    connect(ComboBox1, &QComboBox::activated, this, Handler(&TForm1::ComboBox1Change, true));
    connect(ComboBox2, &QComboBox::activated, this, Handler(&TForm1::ComboBox2Change, true));
    connect(ToolButton4, &QToolButton::clicked, this, Handler(&TForm1::ToolButton4Click, true));
    connect(Reconnect1, &QAction::triggered, this, Handler(&TForm1::ToolButton4Click, true));
    connect(Close1, &QAction::triggered, this, Handler(&TForm1::Close1Click, false));

    // The open-folder picture follows the selection, whatever else runs.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (previous) SetNodeOpen(previous, false);
                if (current) SetNodeOpen(current, true);
            });
    // Slots run in the order they were connected, so the pictures above are already right when
    // this one runs, even if it then returns because of Busy(). The node can be null, when the
    // tree has no current item any more, and is passed on as it is.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // While an operation runs the program changes the selection itself and shows the
        // directory it means.
        if (Busy()) return;
        ui::Guarded([&] { TreeView1Change(node); });
    });
    connect(Refresh1, &QAction::triggered, this, Handler(&TForm1::Refresh1Click, true));
    connect(Refresh2, &QAction::triggered, this, Handler(&TForm1::Refresh1Click, true));
    // A tick during an operation is refused and comes again a second later.
    connect(Timer1, &QTimer::timeout, this, Handler(&TForm1::Refresh1Click, true));

    // aboutToShow comes just before the menu appears, so the handler can still change its items.
    connect(Files1, &QMenu::aboutToShow, this, Handler(&TForm1::Files1Click, false));
    connect(Edit1, &QMenu::aboutToShow, this, Handler(&TForm1::PopupMenu1Popup, false));
    connect(PopupMenu1, &QMenu::aboutToShow, this, Handler(&TForm1::PopupMenu1Popup, false));
    connect(View1, &QMenu::aboutToShow, this, Handler(&TForm1::View1Click, false));
    connect(Toolbar1, &QAction::triggered, this, Handler(&TForm1::Toolbar1Click, false));
    connect(StatusBar1, &QAction::triggered, this, Handler(&TForm1::StatusBar1Click, false));
    connect(LargeIcons1, &QAction::triggered, this, Handler(&TForm1::LargeIcons1Click, false));
    connect(SmallIcons1, &QAction::triggered, this, Handler(&TForm1::SmallIcons1Click, false));
    connect(List1, &QAction::triggered, this, Handler(&TForm1::List1Click, false));
    connect(Details1, &QAction::triggered, this, Handler(&TForm1::Details1Click, false));
    connect(SelectAll1, &QAction::triggered, this, Handler(&TForm1::SelectAll1Click, false));
    connect(InvertSelection1, &QAction::triggered, this,
            Handler(&TForm1::InvertSelection1Click, false));
    connect(Property1, &QAction::triggered, this, Handler(&TForm1::Property1Click, false));
    connect(Property2, &QAction::triggered, this, Handler(&TForm1::Property1Click, false));
    connect(Healp1, &QAction::triggered, this, Handler(&TForm1::Healp1Click, false));
    connect(About1, &QAction::triggered, this, Handler(&TForm1::About1Click, false));

    connect(Delete1, &QAction::triggered, this, Handler(&TForm1::Delete1Click, true));
    connect(Delete2, &QAction::triggered, this, Handler(&TForm1::Delete1Click, true));
    connect(Copy1, &QAction::triggered, this, Handler(&TForm1::Copy1Click, true));
    connect(Copy2, &QAction::triggered, this, Handler(&TForm1::Copy1Click, true));
    connect(Pastel1, &QAction::triggered, this, Handler(&TForm1::Pastel1Click, true));
    connect(Pastel2, &QAction::triggered, this, Handler(&TForm1::Pastel1Click, true));

    connect(ListView1, &TListView::KeyDown, this, [this](QKeyEvent* event) {
        const int key = event->key();
        const Qt::KeyboardModifiers shift = event->modifiers();
        ui::Guarded([&] { ListView1KeyDown(key, shift); });
    });
    connect(ListView1, &TListView::DoubleClicked, this, Handler(&TForm1::ListView1DblClick, false));
    // After the editor has closed: a rename waits on the line.
    connect(
        ListView1, &TListView::Edited, this,
        [this](int item, const QString& oldCaption, const QString& newCaption) {
            ui::Guarded([&] { ListView1Edited(item, oldCaption, newCaption); });
        },
        Qt::QueuedConnection);
    connect(ListView1, &TListView::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at) {
                ListView1MouseDown(button, shift, at);
            });
    connect(ListView1, &TListView::MouseUp, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at) {
                ListView1MouseUp(button, shift, at);
            });
    connect(ListView1, &TListView::MouseMove, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& at) {
                ui::Guarded([&] { ListView1MouseMove(buttons, shift, at); });
            });
    // A function member and not a signal, because TakeDrop's result has to get back to the caller.
    ListView1->OnDrop = [this](const QMimeData* data, Qt::KeyboardModifiers shift,
                               const QPoint& at) { return TakeDrop(data, shift, at); };
    // QMenu::popup takes screen coordinates, so the signal has to deliver those. The menu's
    // aboutToShow runs PopupMenu1Popup before it appears, and popup returns without waiting for a
    // choice.
    connect(ListView1, &TListView::ContextPopup, this,
            [this](const QPoint& at) { PopupMenu1->popup(at); });
}

// Null while the tree is empty.
QTreeWidgetItem* TForm1::RootNode() const {
    return TreeView1->topLevelItem(0);
}

// PANEL is 0 or 1, for the two labels made in CreateComponents.
QString TForm1::StatusText(int panel) const {
    return StatusPanel[panel]->text();
}

// show() and hide() come through here as well, as both call setVisible. During creation the last
// request wins: show() followed by hide() leaves false, and the constructor then shows nothing.
void TForm1::setVisible(bool visible) {
    if (creating_) {
        showWhenCreated_ = visible;
        return;
    }
    QMainWindow::setVisible(visible);
}

// Input held back by ExcludeUserInputEvents is not lost: Qt delivers it at a later pass that
// allows it. Timers and repaints still go through during an operation, so Timer1 can tick here,
// and Handler turns that tick away.
void TForm1::ProcessMessages() {
    // During an operation the user's input waits until it has ended, so that nothing the
    // user does can start a second operation on the line.
    QCoreApplication::processEvents(Busy() ? QEventLoop::ExcludeUserInputEvents
                                           : QEventLoop::AllEvents);
}

// Changes only whether the menu bar and the toolbar can be used, not what Busy() returns. The tree
// and the list stay enabled, so the Busy() checks in the handlers are still needed.
void TForm1::SetBusy(bool busy) {
    menuBar()->setEnabled(!busy);
    ToolBar2->setEnabled(!busy);
}

// The event pass gets the panel painted even if the caller goes straight into a long operation
// without returning to the event loop. Unless Busy() is already true, it lets the user's input
// through as well.
void TForm1::ShowWaitPanel() {
    Panel1->show();
    Panel1->raise();
    ProcessMessages();
}

void TForm1::HideWaitPanel() {
    Panel1->hide();
}
