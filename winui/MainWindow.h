#pragma once
// The main window of tethrakit.exe: the calculator's folders as a tree, the shown folder's
// objects as a list, the connection controls on the tool bar and the status bar. It owns one
// session and never the line: each command starts a session operation and returns, and the
// result comes back as a call queued to this window's thread.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/Session.h"
#include "winui/Handles.h"
#include "winui/ProgressWindow.h"
#include "winui/UiThreadQueue.h"

namespace winui {

struct StartOptions {
    std::wstring port;  // empty: "Auto"
};

class MainWindow {
  public:
    static constexpr const wchar_t* kClassName = L"TethraKitMainWindow";
    static void Register(HINSTANCE instance);

    MainWindow(HINSTANCE instance, StartOptions options);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return window_; }
    // Accelerators and the modeless windows' keys; true when the message was used.
    bool PreTranslate(MSG& message);

  private:
    using Folder = kalix::session::Folder;
    using Listing = kalix::session::Listing;
    using Error = kalix::session::Error;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);

    // MainWindow.cpp: the frame, layout, closing, failures and texts.
    void OnCreate();
    void OnSize();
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
    void HideWaitPanel();
    void ShowWelcome(bool shown);
    // Shows the failure as the status bar's text and, unless it was a cancel, in a message box.
    void Report(const Error& error, bool quiet = false);
    void ReportException();

    // MainWindowControls.cpp: building the controls.
    void CreateToolBar();
    void CreateTree();
    void CreateList();
    void CreateStatusBar();
    void CreatePanels();
    void FillPortList();
    void FillSpeedList();

    // MainWindowConnection.cpp: ports, speed, reconnect, the session's reports.
    void NewSession();
    void Connect(bool quiet);
    kalix::session::PortChoice ChosenPort() const;
    kalix::session::LineSpeed ChosenSpeed() const;
    void SetConnected(bool connected);
    void OnQueue(int pending, const std::string& running);
    void ShowOperationsMenu();
    void CancelRunning();
    void UpdateFreeMemory();

    // MainWindowBrowse.cpp: tree, list, views, selection, menus' states.
    void ResetTree();
    HTREEITEM NodeOf(const Folder& folder) const;
    HTREEITEM AddNode(HTREEITEM parent, const Folder& folder, const std::wstring& text);
    void ShowFolder(const Folder& folder, kalix::session::Freshness freshness);
    void ShowListing(const Folder& folder, const Listing& listing);
    void OnTreeSelection(const NMTREEVIEWW& change);
    LRESULT OnListNotify(NMHDR* header);
    void OnListDisplayInfo(NMLVDISPINFOW& info);
    void SortRows();
    void SetView(DWORD view);
    std::vector<std::size_t> SelectedRows() const;
    void SelectAll(bool invert);
    void GoUp();
    void Refresh();
    void OnContextMenu(HWND control, POINT at);
    void EnableCommands(HMENU menu);

    // MainWindowTransfer.cpp: copy, paste, drop, delete, rename, new folder, send, copy out.
    void DeleteSelected();
    void RenameSelected();
    bool FinishRename(const NMLVDISPINFOW& info);
    void NewFolder();
    void SendFiles();
    void CopyToFolder();
    void CopyToClipboard();
    void PasteFromClipboard();
    void OnDropFiles(HDROP drop);
    void PutFiles(const Folder& folder, const std::vector<std::wstring>& paths);
    // Fetches the selected objects (folders with their contents) into a PC folder; `done` gets
    // their paths once all have come.
    void FetchSelected(const std::wstring& pcFolder,
                       std::function<void(std::vector<std::wstring>)> done);
    void ChangeDone(const Folder& folder, kalix::session::Result<Listing> result);
    void ShowProperties();
    void ShowAbout();
    void OpenHelp();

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
    OwnedFont font_;
    OwnedFont titleFont_;
    OwnedImageList toolImages_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    int treeWidth_ = 153;  // at 96 dpi
    std::wstring storedFont_;
    int storedFontSize_ = 0;  // at 96 dpi

    std::unique_ptr<UiThreadQueue> queue_;
    std::unique_ptr<kalix::session::Session> session_;
    std::unique_ptr<ProgressWindow> progress_;

    bool connected_ = false;
    std::string version_;
    std::vector<Folder> nodeFolders_;  // a tree node's lParam is its index here
    Folder shown_;
    Listing rows_;  // the shown folder's entries, in the order the list shows them
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    int folderIcon_ = 0, openFolderIcon_ = 0, documentIcon_ = 0, programIcon_ = 0;
};

}  // namespace winui
