// Commands on the shown folder's objects that need the desktop: rename in place, PC files sent
// (the file dialog, a drop, a paste), objects copied out (to a folder, to the clipboard), and
// the properties, About and help.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <filesystem>

#include "platform/TempFolder.h"
#include "winui/ClipboardFiles.h"
#include "winui/Dialogs.h"
#include "winui/DropSource.h"
#include "winui/HelpFile.h"
#include "winui/KitText.h"
#include "winui/MainWindow.h"
#include "winui/Resource.h"
#include "winui/SelectionDataObject.h"
#include "winui/WideText.h"

namespace winui {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Utf8Paths(const std::vector<std::wstring>& paths) {
    std::vector<std::string> utf8;
    for (const std::wstring& path : paths) utf8.push_back(Utf8(path));
    return utf8;
}

}  // namespace

void MainWindow::RenameSelected() {
    SyncSelection();
    if (!core_->State(kalix::window::Command::Rename).enabled) return;
    const int focused = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    if (focused < 0) return;
    SetFocus(list_);
    ListView_EditLabel(list_, focused);
}

void MainWindow::FinishRename(const NMLVDISPINFOW& info) {
    const kalix::session::Entry* entry = EntryAt(info.item.iItem);
    if (!info.item.pszText || !entry) return;
    const std::string typed = Utf8(info.item.pszText);
    if (typed == entry->displayName) return;
    core_->Rename(order_[static_cast<std::size_t>(info.item.iItem)], typed);
}

std::vector<std::wstring> MainWindow::ChooseFiles(const wchar_t* title) {
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"All files\0*.*\0";
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return {};
    // One path, or the folder followed by the names, each ended by a null.
    std::vector<std::wstring> parts;
    for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1) parts.emplace_back(p);
    if (parts.size() == 1) return parts;
    std::vector<std::wstring> paths;
    for (std::size_t i = 1; i < parts.size(); ++i)
        paths.push_back((fs::path(parts[0]) / parts[i]).wstring());
    return paths;
}

std::wstring MainWindow::ChooseFolder(const wchar_t* title) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return {};
    std::wstring folder;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(title);
    IShellItem* chosen = nullptr;
    if (SUCCEEDED(dialog->Show(window_)) && SUCCEEDED(dialog->GetResult(&chosen))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            folder = path;
            CoTaskMemFree(path);
        }
        chosen->Release();
    }
    dialog->Release();
    return folder;
}

void MainWindow::SendFiles() {
    if (!core_->State(kalix::window::Command::SendFiles).enabled) return;
    const std::vector<std::wstring> paths = ChooseFiles(L"Send Files to the Calculator");
    if (!paths.empty()) core_->SendFiles(Utf8Paths(paths));
}

void MainWindow::OnDropFiles(HDROP drop) {
    const std::vector<std::wstring> paths = PathsOf(drop);
    POINT at{};
    DragQueryPoint(drop, &at);
    DragFinish(drop);
    if (!connected_ || paths.empty()) return;
    // Onto a folder of the tree: into that folder; anywhere else: into the shown one.
    POINT inTree = at;
    MapWindowPoints(window_, tree_, &inTree, 1);
    TVHITTESTINFO hit{};
    hit.pt = inTree;
    if (ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE) == tree_ &&
        TreeView_HitTest(tree_, &hit) && (hit.flags & TVHT_ONITEM)) {
        core_->SendFilesTo(FolderOf(hit.hItem), Utf8Paths(paths));
        return;
    }
    core_->SendFiles(Utf8Paths(paths));
}

bool MainWindow::OwnCopyOnClipboard() const {
    return copied_ && OleIsCurrentClipboard(copied_) == S_OK;
}

void MainWindow::PasteFromClipboard() {
    const bool own = OwnCopyOnClipboard();
    std::vector<std::wstring> paths = own ? std::vector<std::wstring>{} : FilesOnClipboard(window_);
    core_->SetClipboardHasFiles(own || !paths.empty());
    if (!core_->State(kalix::window::Command::Paste).enabled) return;
    if (own) {
        // Objects copied from the calculator are read as Explorer reads them on a paste, into a
        // folder of their own in this user's private folder, then sent as PC files.
        static unsigned pastes = 0;
        const fs::path folder =
            fs::path(platform::GetTempDir()) /
            ("paste-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++pastes));
        std::error_code ec;
        fs::create_directories(folder, ec);
        paths = SaveOfferedFiles(copied_, folder.wstring());
        if (paths.empty()) return;
    }
    core_->SendFiles(Utf8Paths(paths));
}

void MainWindow::CopyToFolder() {
    SyncSelection();
    if (!core_->State(kalix::window::Command::CopyToFolder).enabled) return;
    const std::wstring folder = ChooseFolder(L"Copy to Folder");
    // Names in use in that folder are asked about by the core.
    if (!folder.empty()) core_->FetchSelected(Utf8(folder), true, nullptr);
}

IDataObject* MainWindow::NewOutgoingData() {
    return NewSelectionDataObject(
        *core_, [this] { return core_ ? core_->Session() : nullptr; },
        [this](const kalix::session::Error& error) {
            if (window_) Failed(error);
        });
}

void MainWindow::DragObjectsOut() {
    SyncSelection();
    if (!core_->State(kalix::window::Command::Copy).enabled) return;
    IDataObject* data = NewOutgoingData();
    if (!data) return;
    IDropSource* source = NewDropSource();
    DWORD effect = DROPEFFECT_NONE;
    // The list takes only shell file lists (CF_HDROP), which this offers none of: it cannot
    // take its own drag.
    DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    source->Release();
    data->Release();
}

void MainWindow::CopyToClipboard() {
    SyncSelection();
    if (!core_->State(kalix::window::Command::Copy).enabled) return;
    const std::vector<kalix::session::Entry> selected = core_->SelectedEntries();
    const bool folders = std::any_of(selected.begin(), selected.end(),
                                     [](const auto& entry) { return entry.IsDirectory(); });
    if (!folders) {
        // Read from the calculator when pasted, as a drag is when dropped.
        IDataObject* data = NewOutgoingData();
        if (!data) return;
        if (FAILED(OleSetClipboard(data))) {
            MessageBoxW(window_, L"The clipboard could not be opened.", kTitle,
                        MB_ICONERROR | MB_OK);
            data->Release();
            return;
        }
        if (copied_) copied_->Release();
        copied_ = data;
        return;
    }
    // A folder is fetched whole first, into this user's private folder: a file list must name
    // files that exist.
    core_->FetchSelected(
        platform::GetTempDir(), false,
        [this](std::optional<std::vector<std::string>> paths) {
            if (!paths) return;
            std::vector<std::wstring> wide;
            for (const std::string& path : *paths) wide.push_back(Wide(path));
            if (!PutFilesOnClipboard(window_, wide))
                MessageBoxW(window_, L"The clipboard could not be opened.", kTitle,
                            MB_ICONERROR | MB_OK);
        },
        true);
}

void MainWindow::ShowProperties() {
    SyncSelection();
    if (core_->SelectedCount() == 0) return;
    // At the speed the list shows, also one not connected with yet.
    const kalix::window::SelectionFigures figures = core_->Figures(ChosenSpeed());
    std::vector<std::wstring> names;
    for (const std::string& name : figures.names) names.push_back(Wide(name));
    ShowPropertiesDialog(instance_, window_, names, Wide(figures.sizeText), Wide(figures.timeText));
}

void MainWindow::ShowAbout() {
    ShowAboutDialog(instance_, window_, [this] { viewer_->ShowModal(GetActiveWindow()); });
}

void MainWindow::OpenHelp() {
    OpenHelpFile(window_);
}

}  // namespace winui
