#pragma once
// The main window of tethrakit.exe, a view of the window core: the calculator's folders as a
// tree, the shown folder's rows as a list, the connection controls on the tool bar and the
// status bar. It maps the core's state to the controls whenever the core says what changed,
// and the user's input to the core's calls; the core owns the session and decides.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/Session.h"
#include "window/WindowCore.h"
#include "winui/ClassSetWindow.h"
#include "winui/ConnectionCheckWindow.h"
#include "winui/Handles.h"
#include "winui/JobWindow.h"
#include "winui/ProgressWindow.h"
#include "winui/UiThreadQueue.h"
#include "winui/ViewerWindow.h"

namespace winui {

struct StartOptions {
    std::wstring port;  // empty: "Auto"
};

class MainWindow : public kalix::window::Listener {
  public:
    static constexpr const wchar_t* kClassName = L"TethraKitMainWindow";
    static void Register(HINSTANCE instance);

    MainWindow(HINSTANCE instance, StartOptions options);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return window_; }
    // Accelerators and the modeless windows' keys; true when the message was used.
    bool PreTranslate(MSG& message);

  private:
    using Folder = kalix::session::Folder;
    using Listing = kalix::session::Listing;
    using Error = kalix::session::Error;

    // Posted to the window: the session's calls are waiting; the core has a question up.
    static constexpr UINT kDeliverMessage = WM_APP + 1;
    static constexpr UINT kQuestionMessage = WM_APP + 2;
    // The class set's window has closed.
    static constexpr UINT kClassSetClosedMessage = WM_APP + 3;
    // The connection check's window has closed.
    static constexpr UINT kCheckClosedMessage = WM_APP + 4;
    // The core has a notice up.
    static constexpr UINT kNoticeMessage = WM_APP + 5;

    // kalix::window::Listener
    void Changed(unsigned what) override;
    void Failed(const Error& error) override;
    void TransferStarted(const std::string& caption) override;
    void TransferReport(const kalix::session::TransferReport& report) override;
    void TransferEnded(bool succeeded) override;
    void JobStarted(std::uint64_t id, const std::string& what) override;
    void JobProgress(const kalix::backup::TJobProgress& progress) override;
    void JobEnded(std::uint64_t id) override;
    // The window of the job the session runs now, if it is one.
    JobWindow* RunningJob() const;
    void NameNewFolder(std::size_t row) override;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);

    // MainWindow.cpp: the frame, layout, closing, failures and texts.
    void OnCreate();
    void OnSize();
    void LayOutToolBar();
    // Tab, Shift+Tab, F6 and Shift+F6 move the focus as in a dialog, through the port list,
    // Reconnect, the speed list, the tree and the list; true when the key was one of them.
    bool MoveFocusByKey(const MSG& message);
    void FocusStop(HWND stop);
    HWND lastFocus_ = nullptr;
    void OnClose();
    void OnDestroy();
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnCommand(int id, HWND control, UINT code);
    void OnInitMenuPopup(HMENU menu);
    void ApplyFont();
    int Scaled(int pixels) const;
    void ShowState(const std::wstring& text);
    void ShowFreeMemory(const std::wstring& text);
    void ShowWaitPanel(const std::wstring& doing);
    void ShowWelcome();
    void ReportException();

    // MainWindowControls.cpp: building the controls.
    void CreateToolBar();
    void CreateTree();
    void CreateList();
    void CreateStatusBar();
    void CreatePanels();
    void FillPortList();
    void FillSpeedList();

    // MainWindowConnection.cpp: ports, speed, reconnect, the core's reports and questions.
    void Connect(bool quiet);
    kalix::session::PortChoice ChosenPort() const;
    kalix::session::LineSpeed ChosenSpeed() const;
    void ShowConnection();
    // The port list's first entry: "Auto", or "Auto: COM3" with the port it found.
    std::wstring AutoText() const;
    void ShowAutoPort();
    void ShowTexts();
    // The core's notice in an information box; closing it dismisses the notice.
    void ShowNotice();
    void ShowOperations();
    void ShowCommands();
    void AskPendingQuestion();
    void ShowOperationsMenu();

    // MainWindowBrowse.cpp: tree, list, views, selection, menus' states.
    void ResetTree();
    const Folder& FolderOf(HTREEITEM node) const;
    HTREEITEM NodeOf(const Folder& folder) const;
    HTREEITEM AddNode(HTREEITEM parent, const Folder& folder, const std::wstring& text);
    // Each node whose folder the session has listed gets a child for every sub-folder listed.
    void SyncTree(HTREEITEM node);
    void ShowRows();
    void OnTreeSelection(const NMTREEVIEWW& change);
    LRESULT OnListNotify(NMHDR* header);
    void OnListDisplayInfo(NMLVDISPINFOW& info);
    void SortRows();
    void SetView(DWORD view);
    // The core's rows the list has selected, in list order.
    std::vector<std::size_t> SelectedRows() const;
    void SyncSelection();
    void SelectAll(bool invert);
    void OnContextMenu(HWND control, POINT at);
    void EnableCommands(HMENU menu);
    // Whether this window has a handler for a command of the core's table.
    static bool Handles(kalix::window::Command command);
    const kalix::session::Entry* EntryAt(int item) const;
    LRESULT FindRow(const NMLVFINDITEMW& find) const;
    // The clipboard holds the objects this window's Copy put there.
    bool OwnCopyOnClipboard() const;

    // MainWindowTransfer.cpp: copy, paste, drop, delete, rename, new folder, send, copy out.
    void RenameSelected();
    void FinishRename(const NMLVDISPINFOW& info);
    void SendFiles();
    void CopyToFolder();
    // The file and folder dialogs: nothing when cancelled.
    std::vector<std::wstring> ChooseFiles(const wchar_t* title);
    std::wstring ChooseFolder(const wchar_t* title);
    void CopyToClipboard();
    // The selected objects, read from the calculator only when the drop asks for them.
    void DragObjectsOut();
    IDataObject* NewOutgoingData();
    void PasteFromClipboard();
    void OnDropFiles(HDROP drop);
    void ShowProperties();

    // MainWindowBackup.cpp: the whole calculator into a PC folder and back, Verify after Copy.
    void BackUpCalculator();
    void RestoreCalculator();
    static bool StoredVerifyAfterCopy();
    void ToggleVerifyAfterCopy();

    // MainWindowClassSet.cpp: jobs on every calculator of a class set.
    void SendFilesToAll();
    void BackUpAll();
    void RunClassSet(ClassSetJob job);
    void OnClassSetClosed();

    void ShowAbout();
    void OpenHelp();
    // Help > Check Connection…: the window lets its line go for the check and takes it back.
    void CheckConnection();
    void OnCheckClosed();

    HINSTANCE instance_;
    StartOptions options_;
    HWND window_ = nullptr;
    HWND toolBar_ = nullptr;
    HWND portLabel_ = nullptr;
    HWND speedLabel_ = nullptr;
    HWND portList_ = nullptr;
    HWND speedList_ = nullptr;
    HWND tree_ = nullptr;
    HWND list_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND operationsButton_ = nullptr;
    HWND welcome_ = nullptr;
    HWND waitPanel_ = nullptr;
    HACCEL accelerators_ = nullptr;
    std::vector<std::wstring> toolTips_;  // the tool buttons' texts, held while they show
    OwnedFont font_;
    OwnedFont titleFont_;
    OwnedImageList toolImages_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int treeWidth_ = 153;  // at 96 dpi
    std::wstring storedFont_;
    int storedFontSize_ = 0;  // at 96 dpi

    std::unique_ptr<UiThreadQueue> queue_;
    std::unique_ptr<kalix::window::WindowCore> core_;
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<ClassSetWindow> classSet_;
    std::unique_ptr<ConnectionCheckWindow> check_;
    std::optional<kalix::session::CheckReport> checkReport_;
    // A class-set job chosen, waiting for the window's line to be let go.
    bool lendingLine_ = false;
    // Each job's window, by the session's operation.
    std::map<std::uint64_t, std::unique_ptr<JobWindow>> jobs_;
    // The hidden viewer, made at start-up: its first render is done before it is ever shown.
    std::unique_ptr<ViewerWindow> viewer_;
    // The objects last put on the clipboard; they are read through this window's session.
    IDataObject* copied_ = nullptr;

    bool connected_ = false;
    bool noticeUp_ = false;  // the notice's box is posted or shown
    bool verifyAfterCopy_ = false;
    bool followingCore_ = false;  // the tree's selection is being set to the core's folder
    bool asking_ = false;
    std::vector<Folder> nodeFolders_;  // a tree node's lParam is its index here
    std::vector<std::size_t> order_;   // the core's row of each list item
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    int folderIcon_ = 0, openFolderIcon_ = 0, documentIcon_ = 0, programIcon_ = 0;
};

}  // namespace winui
