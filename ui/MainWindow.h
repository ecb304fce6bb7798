#pragma once
// The main window: the Qt view of the window core (window/WindowCore.h). Connection controls on
// the tool bar, the calculator's folders as a tree, the rows of the folder shown as a list,
// status panels and the wait panel.
//
// The core decides what is shown, what each command may do and which question to ask; the
// window draws its state when it changes, forwards the user's input to it and shows its
// questions. Nothing is read back from a widget to decide anything. The core's session owns the
// line on a thread of its own: a command returns at once and its result comes back as a call
// queued to the window's thread. While one runs, the window stays open to every command: one
// that needs the line waits in the session's queue, which the status bar shows (its operations
// button lists them, each with Cancel); folders the session has listed show at once.
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "session/ConnectionCheck.h"
#include "session/Session.h"
#include "ui/PortList.h"
#include "window/WindowCore.h"

class QAction;
class QMessageBox;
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
class OperationsPopup;
class JobDialog;
namespace kalix::window {
struct ClassSetJob;
}
using ClassSetJob = kalix::window::ClassSetJob;
class TButtonReleaseWatch;
class TListView;
class TransferDialog;
class TWindowPosSave;
namespace ui {
struct TFileList;
}

namespace kalix::mount {
class FolderMount;
}

class MainWindow : public QMainWindow, private kalix::window::Listener {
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
    // Opens a PC folder in the desktop's file manager; false when none could be started.
    static std::function<bool(const QString& folder)> FolderOpener;

    static QString DeviceName() { return QStringLiteral("Corvane Kalix"); }

    QTreeWidgetItem* RootNode() const;
    // A calculator is connected.
    bool Connected() const { return core_->Connected(); }
    // What the last connection found; empty while no line is open.
    const kalix::session::ConnectionInfo& Connection() const { return core_->Info(); }
    // An operation of the window is under way (or a question about one is up).
    bool Busy() const { return busy_ > 0 || core_->Busy(); }
    // What a status panel shows.
    QString StatusText(int panel) const;
    // The first connection attempt, queued once the window shows, has ended.
    bool FirstAttemptDone() const { return firstAttemptDone_; }
    // The background walk of the tree is under way.
    bool Walking() const { return core_->Walking(); }
    // The session, for the operations popup and tests; null once the window has closed.
    kalix::session::Session* SessionOf() const { return core_->Session(); }
    // What the window shows and decides.
    kalix::window::WindowCore& Core() const { return *core_; }
    // The folder whose rows the list shows; none while a folder is being read.
    std::optional<kalix::session::Folder> ShownFolder() const;
    // The calculator folder a node stands for: the names below the top.
    static kalix::session::Folder FolderOf(const QTreeWidgetItem* node);

    // Connection (MainWindowConnection.cpp)
    void startUp();
    void firstConnect();
    void onPortChosen();
    void onSpeedChosen();
    void reconnect();
    void closeWindow();

    // The calculator as a folder (MainWindowFolder.cpp): mounted under the user's runtime
    // folder, served by the window's own session, opened in the file manager.
    void openAsFolder();
    // Where Open as Folder mounts the calculator; empty while it is not mounted.
    QString MountedFolder() const { return mountedFolder_; }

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
    // Sends PC files and folders into the shown folder (a drop, a paste, Send Files).
    // `wait`: the wait panel names the copy while it runs.
    void sendPcFiles(const QStringList& files, const QStringList& foreign = {}, bool wait = true);
    // Asks first; nothing goes out before the answer.
    // Opens the editor on the one selected object's name.
    void renameSelected();
    void copySelected();
    // Sends the files of the clipboard's file list.
    void pasteFiles();
    void renameObject(int item, const QString& oldCaption, const QString& newCaption);
    // Makes a folder under a free name in the shown directory, then opens its name's editor.

    // The whole calculator and back (MainWindowBackup.cpp)
    void backUp();
    void restore();

    // Every calculator on the machine's ports at once (MainWindowClassSet.cpp)
    void sendFilesToAll();
    void backUpAll();

    // Why no calculator (MainWindowCheck.cpp): every check, the line asked at each speed.
    void checkConnection();
    // The check after the last failed attempt, whose first problem the welcome panel shows.
    const std::optional<kalix::session::CheckReport>& LastCheck() const {
        return core_->LastCheck();
    }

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
    QAction* openAsFolderAction;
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

    QPoint dragOrigin{-1, -1};
    bool dragging = false;
    // What the drag under way hands to the desktop, in list order.
    QList<TSourceFile> sourceFiles;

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
    using Folder = kalix::session::Folder;
    using Listing = kalix::session::Listing;
    using Error = kalix::session::Error;
    using JobResult = kalix::backup::TJobResult;

    // What the core tells (kalix::window::Listener).
    void Changed(unsigned what) override;
    void Failed(const Error& error) override;
    void TransferStarted(const std::string& caption) override;
    void TransferReport(const kalix::session::TransferReport& report) override;
    void TransferEnded(bool succeeded) override;
    void JobProgress(const kalix::backup::TJobProgress& progress) override;
    void JobStarted(std::uint64_t id, const std::string& what) override;
    // The window of the job that runs now, if it has one.
    JobDialog* RunningJob() const;
    void JobEnded(std::uint64_t id) override;
    void LinkText(const std::string& text) override;
    void NameNewFolder(std::size_t row) override;
    void Idle() override;

    // Drawing the core's state.
    void ShowConnection();
    void ShowFolder();
    void ShowTree();
    void ShowStatus();
    void ShowNotice();
    void ShowCommands();
    void ShowOperations();
    // The question that is up, once the call that raised it has returned.
    void ShowQuestion();
    void AnswerQuestion(const kalix::window::Question& question);

    void CreateComponents();
    void CreateActions();
    // The action of a command of the core's table.
    QAction* ActionOf(kalix::window::Command command) const;
    void CreateMenus();
    void ConnectHandlers();
    // A handler for a signal: it never lets an exception out.
    std::function<void()> Handler(void (MainWindow::*handler)(), bool needsLine);
    // The same for a command the core runs itself.
    std::function<void()> CoreHandler(kalix::window::Command command, bool needsLine);

    // The window's own busy scopes (a drop being taken, a class set's dialog).
    void BeginOperation();
    void EndOperation();
    // Runs a command of the user: what it raises is reported. False when it raised.
    bool Guard(const std::function<void()>& command);

    void Connect();
    // Connects with the port list's choice once the events of this key press are handled.
    void ConnectSoon();
    kalix::session::LineSpeed SpeedChoice() const;

    // The node of a folder in the tree, or nullptr.
    QTreeWidgetItem* NodeOf(const Folder& folder) const;
    void SyncNodes(QTreeWidgetItem* node, const Folder& folder);
    // Chooses a node in the tree without showing its folder: the caller shows it.
    void SelectNode(QTreeWidgetItem* node);
    // The list's selection, as rows of the core's.
    void SelectionToCore();

    bool TakeDrop(const QMimeData* data, Qt::KeyboardModifiers shift, const QPoint& at);
    // The PC folder the user picks, or empty. The dialogs start in the last folder used.
    QString ChooseFolder(const QString& caption);
    // Notes the PC folder of a path chosen however (picked, typed), for the next dialog.
    void NoteLastFolder(const QString& path);
    // Lets go of the window's line, runs the job on every calculator under its dialog, then
    // opens the line again.
    void RunClassSetJob(const ClassSetJob& job);
    // Where the fetch of the selection puts each object, in the core's order.
    QList<TSourceFile> SourceFilesOf() const;
    // Check Connection (MainWindowCheck.cpp): the core lets go of the line, then the check's
    // dialog opens on the last check's report, or running the check at once.
    void OpenCheck(bool showLast);
    void ShowWelcome();
    void onWelcomeLink(const QString& link);
    void StartDrag();
    // The status bar's first panel, for what the window does itself (a job's outcome).
    void ShowState(const QString& text);
    // Where a window of this size lies when it opens or comes back from off every screen.
    void PlaceOnScreen();
    static void SetNodeOpen(QTreeWidgetItem* node, bool open);

    // Mounts the calculator for Open as Folder and Copy unless it is mounted; raises
    // std::runtime_error when it cannot be mounted.
    void MountFolder();
    // Copy's way when the calculator can be mounted: the clipboard names the objects' paths in
    // the mount, and nothing is fetched until a paste reads them. False when it cannot be.
    bool CopyThroughMount();
    // Ends the mount of Open as Folder, if there is one, and takes back a copy that names it.
    void EndFolderMount();
    // Where the mount shows an object of a folder.
    QString PathInMount(const kalix::session::Folder& folder,
                        const kalix::session::Entry& entry) const;

    std::unique_ptr<kalix::window::WindowCore> core_;
    bool portChoicePending_ = false;
    int connectAttempts_ = 0;
    // After the core, so that it ends first: it is served by the core's session.
    std::unique_ptr<kalix::mount::FolderMount> folderMount_;
    QString mountedFolder_;
    // What Copy put on the clipboard as paths in the mount, while the clipboard still holds it:
    // each path's object, so that a paste into this window fetches it without the mount.
    QPointer<QMimeData> copiedList_;
    std::map<QString, std::pair<kalix::session::Folder, kalix::session::Entry>> copiedObjects_;
    // Where the file dialogs open: the last PC folder used, at first the home folder.
    QString lastPcFolder_;
    // Redraws the operations while a cancelled copy's time left counts down.
    QTimer owedTimer_;
    // The job windows under way, by the session's operation id.
    std::map<std::uint64_t, QPointer<JobDialog>> jobDialogs_;
    // The title the next job window gets (a job the window starts names its own).
    // The question shown now, so that a change does not show it twice.
    std::uint64_t questionShown_ = 0;
    // Every command's action, made from the core's table.
    std::map<kalix::window::Command, QAction*> actions_;
    // The box of the question shown, while it is up.
    QPointer<QMessageBox> questionBox_;
    // The core's notice, while it is up; closing it dismisses the notice.
    QPointer<QMessageBox> noticeBox_;
    // Watches for the drag's button while its objects are fetched.
    std::unique_ptr<TButtonReleaseWatch> releaseWatch_;
    int busy_ = 0;
    bool creating_ = true;
    bool showWhenCreated_ = false;
    bool firstAttemptQueued_ = false;
    bool firstAttemptDone_ = false;
    // A key press in the tree is moving its selection.
    bool treeKeyMove_ = false;
    // The window chooses a node itself, or draws the core's selection: no echo back.
    bool selectingNode_ = false;
    bool drawingSelection_ = false;
    // The connection as last drawn: a new line starts the tree again.
    bool drawnConnected_ = false;
};
