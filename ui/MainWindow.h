#pragma once
// The main window. Connection controls on the tool bar, the calculator's directories as a tree,
// the objects of the shown directory as a list, status panels and the wait panel.
//
// The window talks to the calculator through one session (session/Session.h), which owns the
// line on a thread of its own: a command starts a session operation and returns; the operation's
// result comes back as a call on the window's thread, which updates the window. While one runs,
// the window stays open to every command: one that needs the line waits in the session's queue,
// which the status bar shows (its operations button lists them, each with Cancel); folders the
// session has listed show at once. After connecting, the session reads the whole tree in the
// background, behind whatever the user asks for.
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "session/ConnectionCheck.h"
#include "session/Session.h"
#include "ui/PortList.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDrag;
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
class ConnectionCheckRun;
class OperationsPopup;
class JobDialog;
struct ClassSetJob;
class TButtonReleaseWatch;
class TListView;
class TransferDialog;
class TWindowPosSave;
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
    static kalix::session::PortLister PortLister;
    // Where Help looks for its document, in order.
    static QStringList HelpFolders;
    // Whether the whole tree is read in the background after connecting (the program's
    // choice; tests that count the listings of the line leave it off).
    static bool WalkAfterConnect;
    // A port to choose at start-up instead of "Auto" (tethrakit --port PATH).
    static QString StartPort;

    static QString DeviceName() { return QStringLiteral("Corvane Kalix"); }

    QTreeWidgetItem* RootNode() const;
    // The last value given to SetControlsEnabled.
    bool Connected() const { return connected_; }
    // What the last connection found; empty while no line is open.
    const kalix::session::ConnectionInfo& Connection() const { return connection_; }
    // An operation of the window is under way (or a question about one is up): the line must
    // not be asked for another one.
    bool Busy() const { return busy_ > 0; }
    QString StatusText(int panel) const;
    // The first connection attempt, queued once the window shows, has ended.
    bool FirstAttemptDone() const { return firstAttemptDone_; }
    // The background walk of the tree is under way.
    bool Walking() const { return walking_; }
    // The session, for the operations popup and tests; null once the window has closed.
    kalix::session::Session* SessionOf() const { return session_.get(); }
    // The calculator folder a node stands for: the names below the top.
    static kalix::session::Folder FolderOf(const QTreeWidgetItem* node);

    // Connection (MainWindowConnection.cpp)
    void startUp();
    void firstConnect();
    void onPortChosen();
    void onSpeedChosen();
    void reconnect();
    void SetControlsEnabled(bool on);
    void closeWindow();

    // Tree, list and menus (MainWindowBrowse.cpp)
    void showDirectory(QTreeWidgetItem* node);
    void refresh();
    void prepareViewMenu();
    void toggleToolBar();
    void toggleStatusBar();
    void toggleVerify();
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
    // Objects and folders of the selection into a PC folder the user picks.
    void copyToFolder();
    // PC files the user picks into the shown folder.
    void sendFiles();
    // Cancels the operation of the line that runs now (a progress dialog's Cancel).
    void cancelRunning();
    void showOperations();
    void showAbout();

    // Commands on the listed objects (MainWindowTransfer.cpp)
    void onListMousePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    void onListMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& at);
    // Past the drag distance with a button held, fetches the selection and then starts the drag.
    void onListMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& at);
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

    // Every calculator on the machine's ports at once (MainWindowClassSet.cpp)
    void sendFilesToAll();
    void backUpAll();

    // Why no calculator (MainWindowCheck.cpp): every check, the line asked at each speed.
    void checkConnection();
    // The check after the last failed attempt, whose first problem the welcome panel shows.
    const std::optional<kalix::session::CheckReport>& LastCheck() const { return lastCheck_; }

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
    // How far the background walk of the tree has come; hidden when none runs.
    QLabel* walkPanel;
    // What runs on the line and how many wait; opens the operations popup. Hidden when idle.
    QToolButton* operationsButton;
    OperationsPopup* operationsPopup;
    QLabel* waitPanel;
    // Keyboard moves in the tree list only the folder they end on; a folder chosen while an
    // operation runs shows once it has ended.
    QTimer* treeMoveTimer;
    // The progress of one transfer, fed by the session while the window waits for none.
    TransferDialog* transferDialog;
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
    QAction* sendToAllAction;
    QAction* backUpAllAction;
    QAction* checkConnectionAction;
    QAction* copyToFolderAction;
    QAction* sendFilesAction;
    // "Verify after Copy": each object copied to this computer is fetched twice and compared;
    // each file sent to the calculator is read back and compared.
    QAction* verifyAction;
    QAction* quitAction;
    QToolBar* commandBar;
    QActionGroup* viewModes;
    HelpWindow* helpWindow = nullptr;

    // An object leaving the calculator: its file in the temporary folder, its listed size and
    // the entry it comes from.
    struct TSourceFile {
        QString path;
        std::int64_t size;
        kalix::session::Entry entry;
    };

    // The folder whose objects the list shows; none before the first listing.
    std::optional<kalix::session::Folder> shownFolder;
    QPoint dragOrigin{-1, -1};
    bool dragging = false;
    // What a drag or a copy hands to the desktop, in list order.
    QList<TSourceFile> sourceFiles;
    // The files a drop or a paste sends: the dropped list, or the clipboard's as last read.
    QStringList targetFiles;
    // Entries of that list that are not files on this computer; they refuse the whole list.
    QStringList foreignEntries;

  signals:
    // A status text of the link, as the status bar shows it.
    void LinkStatus(const QString& text);
    // The last operation under way has ended and its result is shown.
    void OperationsEnded();
    // A drag of fetched objects has ended; Qt frees its drag object afterwards.
    void DragEnded(QDrag* drag);
    // The welcome panel shows the check of a failed attempt.
    void CheckShown();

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
    using Folder = kalix::session::Folder;
    using Listing = kalix::session::Listing;
    using Error = kalix::session::Error;
    using JobResult = kalix::backup::TJobResult;
    // One PC file or folder of a drop or a paste, as it goes to the calculator.
    struct TSending {
        QString path;
        std::string calcName;
        bool folder = false;
        bool replace = false;
    };

    void CreateComponents();
    void CreateActions();
    void CreateMenus();
    void ConnectHandlers();
    // A handler for a signal: it never lets an exception out, and one that needs the line is
    // refused while another operation runs.
    std::function<void()> Handler(void (MainWindow::*handler)(), bool needsLine);

    // Operations (MainWindowOperation.h). The callback for a session operation: the window is
    // busy from this call until the callback has run on the window's thread; `done` shows the
    // value, `failed` reacts to a failure after the window has shown it (the status bar, the
    // "no line" state) and before the error box.
    template <class T>
    kalix::session::Callback<T> Ended(std::function<void(T&)> done,
                                      std::function<void(const Error&)> failed = nullptr);
    void BeginOperation();
    void EndOperation(const std::optional<Error>& report);
    // The window's state after a failure; whether it is to be reported in a box.
    bool NoteFailure(const Error& error);
    // Runs a command of the user: what it raises is reported. False when it raised.
    bool Guard(const std::function<void()>& command);

    void Connect();
    // Reads the whole tree in the background; its listings grow the tree.
    void StartWalk();
    void StopWalk();
    // The session's queue changed: the status bar's operations button and the popup follow.
    void QueueChanged();
    kalix::session::LineSpeed SpeedChoice() const;
    // The line is gone: the browsing controls are off as after "disconnect" and Reconnect opens
    // it afresh.
    void LineLost();
    void ServerStatus(const std::string& text);
    void TransferCounted(const kalix::session::TransferCounts& counts);
    void TransferStarted(const std::string& caption);
    void TransferReport(const kalix::session::TransferReport& report);
    void TransferEnded();

    // Reads a folder (from the session's listings unless Fresh), shows it, then runs `then`.
    void ReadFolder(const Folder& folder, kalix::session::Freshness freshness,
                    std::function<void()> then = nullptr);
    // Shows a listing of a folder: the folder's node in the tree gets its sub-folders, and the
    // list shows the entries when the folder is the one chosen in the tree.
    void ShowListing(const Folder& folder, const Listing& listing);
    // After a change failed: the folder as the session keeps it, or read again when the session
    // keeps nothing of it (the change was cut off half way).
    void AfterFailedChange(const Folder& folder, const Error& error);
    // Reads the free memory into the status bar, then runs `then` (also after a failure).
    void ReadFreeMemory(std::function<void()> then = nullptr);
    // The node of a folder in the tree, or nullptr.
    QTreeWidgetItem* NodeOf(const Folder& folder) const;
    void SyncNodes(QTreeWidgetItem* node, const Listing& listing);
    // Chooses a node in the tree without showing its folder: the caller shows it.
    void SelectNode(QTreeWidgetItem* node);

    bool TakeDrop(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at);
    // Puts the PC files and folders of the list onto the shown directory: names the calculator
    // cannot store under are refused and names in use asked about, before anything is sent.
    void PutFiles(const ui::TFileList& list, WaitPanel panel);
    // Sends items[from...] in order: runs of files as one put, each folder as a job.
    void SendItems(const Folder& folder, std::vector<TSending> items, std::size_t from,
                   bool listAgain);
    // The commands that act on the selection follow it, so that a shortcut works whenever
    // something is selected.
    void EnableSelectionCommands();
    // Runs a job of the backup layer under its progress dialog.
    using StartJob =
        std::function<kalix::session::OperationHandle(kalix::session::Callback<JobResult>)>;
    void RunJob(const QString& title, const StartJob& start, std::function<void(JobResult&)> done,
                std::function<void(const Error&)> failed = nullptr);
    // The PC folder the user picks, or empty. The dialogs start in the last folder used.
    QString ChooseFolder(const QString& caption);
    // Lets go of the window's line, runs the job on every calculator under its dialog, then
    // opens the line again.
    void RunClassSetJob(const ClassSetJob& job);
    // The checks of the machine's side after a failed attempt, in the background.
    void CheckAfterFailure(const kalix::session::PortChoice& port, kalix::session::LineSpeed speed,
                           const Error& error);
    // Lets go of the line and opens the check's dialog: on the last check's report, or running
    // the check at once.
    void OpenCheck(bool showLast);
    void ShowWelcome();
    void onWelcomeLink(const QString& link);
    QList<TSourceFile> SelectedSourceFiles() const;
    // Fetches files[from...] to their paths, folders into `pcParent`; `done` runs once at the
    // end, with whether all arrived.
    void FetchSourceFiles(const Folder& folder, const QList<TSourceFile>& files, int from,
                          const std::string& pcParent, std::function<void(bool)> done);
    void StartDrag();
    void ShowWaitPanel(const QString& doing);
    // The status bar's first panel: what the window is doing or the state it is in.
    void ShowState(const QString& text);
    // An operation on the calculator's objects has ended as asked.
    void ShowReady();
    // The calculator's version once a folder has been shown.
    void ShowConnectedState();
    void ShowNotConnected();
    // Where a window of this size lies when it opens or comes back from off every screen.
    void PlaceOnScreen();
    void HideWaitPanel();
    void SetBusy(bool busy);
    static void SetNodeOpen(QTreeWidgetItem* node, bool open);

    std::unique_ptr<kalix::session::Session> session_;
    kalix::session::OperationHandle walk_;
    bool walking_ = false;
    // Blocks sent again by the transfers since the last "Ready": shown in its place.
    int lineSentAgain_ = 0;
    int walkGeneration_ = 0;
    bool typedPortPending_ = false;
    // Where the file dialogs open: the last PC folder used, at first the home folder.
    QString lastPcFolder_;
    // The failure of the first attempt at start-up goes to the welcome panel and the status bar
    // only: nobody asked for it.
    bool quietFailures_ = false;
    // The operation under way, which the progress dialogs' Cancel cancels.
    kalix::session::OperationHandle running_;
    kalix::session::ConnectionInfo connection_;
    QString version_;
    QPointer<JobDialog> jobDialog_;
    ConnectionCheckRun* failureCheck_ = nullptr;
    std::optional<kalix::session::CheckReport> lastCheck_;
    // Watches for the drag's button while its objects are fetched.
    std::unique_ptr<TButtonReleaseWatch> releaseWatch_;
    bool connected_ = false;
    int busy_ = 0;
    bool creating_ = true;
    bool showWhenCreated_ = false;
    bool firstAttemptQueued_ = false;
    bool firstAttemptDone_ = false;
    // A key press in the tree is moving its selection.
    bool treeKeyMove_ = false;
    // The window chooses a node itself and shows its folder on its own.
    bool selectingNode_ = false;
};
