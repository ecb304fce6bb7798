#pragma once
// The main window. Connection controls on the tool bar, the calculator's directories as a tree,
// the objects of the shown directory as a list, status panels and the wait panel.
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/PortList.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class HelpWindow;
class JobDialog;
class TListView;
class TWindowPosSave;
namespace kalix {
class TCalcObject;
class TXModemServer;
}  // namespace kalix
namespace ui {
struct TFileList;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where the port list and "Auto" find port names. Set it before creating the window; the
    // demonstration mode adds its virtual calculator's terminal here.
    static std::function<std::string()> PortLister;
    // Where Help looks for its document, in order.
    static QStringList HelpFolders;

    static QString DeviceName() { return QStringLiteral("Corvane Kalix"); }

    kalix::TXModemServer* Server() const { return server_.get(); }
    kalix::TCalcObject* Root() const { return root_.get(); }
    QTreeWidgetItem* RootNode() const;
    // The last value given to SetControlsEnabled.
    bool Connected() const { return connected_; }
    // An operation is under way: the line must not be asked for another one.
    bool Busy() const { return busy_ > 0; }
    QString StatusText(int panel) const;
    // The first connection attempt, queued once the window shows, has ended.
    bool FirstAttemptDone() const { return firstAttemptDone_; }

    // Connection (MainWindowConnection.cpp)
    void startUp();
    void firstConnect();
    void onPortChosen();
    void onSpeedChosen();
    void reconnect();
    void SetControlsEnabled(bool on);
    void ServerStatus(kalix::TXModemServer& server, const std::string& text);
    void closeWindow();

    // Tree, list and menus (MainWindowBrowse.cpp)
    void showDirectory(QTreeWidgetItem* node);
    void refresh();
    void prepareViewMenu();
    void toggleToolBar();
    void toggleStatusBar();
    void showLargeIcons();
    void showSmallIcons();
    void showList();
    void showDetails();
    void selectAll();
    void invertSelection();
    // Before the Edit menu or the context menu opens: what acts on the selection, and Paste.
    void prepareEditCommands();
    void prepareFileMenu();
    void onListKey(int key, Qt::KeyboardModifiers shift);
    void onListDoubleClicked(int item);
    // Shows the folder of the list's item in the tree and the list.
    void openFolder(int item);
    void goUp();
    void showProperties();
    void openHelp();
    void showAbout();

    // Commands on the listed objects (MainWindowTransfer.cpp)
    void onListMousePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void onListMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void onListMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& at);
    // Fetches the objects of the drag source's list; false when a transfer failed.
    bool fetchDraggedObjects();
    // Sends the files of the last drop on the list.
    void putDroppedFiles();
    // Asks first; nothing goes out before the answer.
    void deleteSelected();
    // Opens the editor on the one selected object's name.
    void renameSelected();
    void copySelected();
    // Sends the files of the clipboard's file list.
    void pasteFiles();
    void renameObject(int item, const QString& oldCaption, const QString& newCaption);
    // Makes a folder under a free name in the shown directory, then opens its name's editor.
    void newFolder();

    // The whole calculator and back (MainWindowBackup.cpp)
    void backUp();
    void restore();

    QToolBar* connectionBar;
    QLabel* connectLabel;
    TPortList* portList;
    QToolButton* reconnectButton;
    QComboBox* speedList;
    QSplitter* splitter;
    QTreeWidget* directoryTree;
    // The list, or in its place what to do while no calculator is connected.
    QStackedWidget* listArea;
    TListView* objectList;
    QLabel* noCalculatorHint;
    QStatusBar* statusLine;
    QLabel* statusPanels[2];
    QLabel* waitPanel;
    // Reads the shown directory again a second after a change.
    QTimer* refreshTimer;
    // Keyboard moves in the tree list only the folder they end on.
    QTimer* treeMoveTimer;
    TWindowPosSave* placementStore;

    QMenu* fileMenu;
    QMenu* editMenu;
    QMenu* viewMenu;
    QMenu* helpMenu;
    QMenu* contextMenu;
    // Each command is one action, shared by the menus, the context menu and the tool bar.
    QAction* deleteAction;
    QAction* propertiesAction;
    QAction* reconnectAction;
    QAction* closeAction;
    QAction* renameAction;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* selectAllAction;
    QAction* invertSelectionAction;
    QAction* toolBarAction;
    QAction* statusBarAction;
    QAction* largeIconsAction;
    QAction* smallIconsAction;
    QAction* listAction;
    QAction* detailsAction;
    QAction* refreshAction;
    QAction* helpAction;
    QAction* aboutAction;
    QAction* upAction;
    QAction* newFolderAction;
    QAction* backUpAction;
    QAction* restoreAction;
    QActionGroup* viewModes;
    HelpWindow* helpWindow = nullptr;

    // An object leaving the calculator: its file in the temporary folder and its listed size.
    struct TSourceFile {
        QString path;
        int size;
        QString folder = {};  // the calculator folder's name when the entry is a folder
    };

    QString currentPath;
    QPoint dragOrigin{-1, -1};
    bool dragging = false;
    // What a drag or a copy hands to the desktop, in list order.
    QList<TSourceFile> sourceFiles;
    // The files a drop or a paste sends: the dropped list, or the clipboard's as last read.
    QStringList targetFiles;
    // Entries of that list that are not files on this computer; they refuse the whole list.
    QStringList foreignEntries;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Showing is held back until the creation handler has ended, as the placement store may
    // ask for it earlier.
    void setVisible(bool visible) override;

  private:
    class TBusy;
    enum class WaitPanel { Shown, Hidden };

    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void ConnectHandlers();
    // A handler for a signal: it never lets an exception out, and one that needs the line is
    // refused while another operation runs.
    std::function<void()> Handler(void (MainWindow::*handler)(), bool needsLine);

    void Connect(bool speedChange);
    // Runs a command of the user: its failure is reported, and a line that failed under it
    // puts the window in its "no line" state. False when it failed.
    bool Guard(const std::function<void()>& command);
    // The line is gone: it is closed, so that Reconnect opens it afresh, and the browsing
    // controls are off as after "disconnect".
    void LineLost();
    // A transfer that failed without the user cancelling it raises its failure text.
    void RaiseTransferFailure() const;
    bool TakeDrop(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at);
    // Puts the PC files of the list that `readList` gives onto the shown directory, then has
    // the list read again.
    void PutFiles(const std::function<ui::TFileList()>& readList, WaitPanel panel);
    // The commands that act on the selection follow it, so that a shortcut works whenever
    // something is selected.
    void EnableSelectionCommands();
    void RenameEmptyFolder(const QString& oldCaption, const QString& newCaption);
    // The shown directory as the backup layer names it: names below the top.
    std::vector<std::string> ShownFolderPath() const;
    // Runs a job of the backup layer under its progress dialog; false when it was cancelled.
    bool RunJob(const QString& title, const std::function<void(JobDialog&)>& job);
    // The PC folder the user picks, or empty.
    QString ChooseFolder(const QString& caption);
    QList<TSourceFile> SelectedSourceFiles() const;
    bool FetchSourceFiles();
    bool PutTargetFiles();
    void StartDrag();
    void WaitForPendingRefresh();
    void ShowWaitPanel(const QString& doing);
    // The status bar's first panel: what the window is doing or the state it is in.
    void ShowState(const QString& text);
    // An operation on the calculator's objects has ended as asked.
    void ShowReady();
    void ShowNotConnected();
    // Where a window of this size lies when it opens or comes back from off every screen.
    void PlaceOnScreen();
    void ShowTreeSelection();
    void HideWaitPanel();
    void ProcessMessages();
    void SetBusy(bool busy);
    void ShowVersionAndMemory();
    void ForgetListing(QTreeWidgetItem* node);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, kalix::TCalcObject* object);
    static kalix::TCalcObject* ObjectOf(const QTreeWidgetItem* node);
    static void SetNodeOpen(QTreeWidgetItem* node, bool open);

    std::unique_ptr<kalix::TXModemServer> server_;
    std::unique_ptr<kalix::TCalcObject> root_;
    bool connected_ = false;
    int busy_ = 0;
    bool creating_ = true;
    bool showWhenCreated_ = false;
    bool firstAttemptQueued_ = false;
    bool firstAttemptDone_ = false;
    // A key press in the tree is moving its selection.
    bool treeKeyMove_ = false;
};
