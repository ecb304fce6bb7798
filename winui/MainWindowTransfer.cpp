// Commands on the shown folder's objects: delete, rename, new folder, sending PC files (the
// file dialog, a drop, a paste) and copying objects out (to a folder, to the clipboard).
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <filesystem>

#include "backup/FileNames.h"
#include "platform/TempFolder.h"
#include "support/Latin1.h"
#include "winui/ClipboardFiles.h"
#include "winui/Dialogs.h"
#include "winui/KitText.h"
#include "winui/MainWindow.h"
#include "winui/PropertiesText.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;
namespace fs = std::filesystem;

namespace {

std::wstring Quoted(const std::wstring& name) {
    return L"\u201C" + name + L"\u201D";
}

std::wstring FileNamePart(const std::wstring& path) {
    return fs::path(path).filename().wstring();
}

// Where a fetched object lands in a PC folder.
std::wstring PcPathIn(const std::wstring& folder, const session::Entry& entry) {
    return (fs::path(folder) / Wide(kalix::backup::FileNameOf(entry.calcName))).wstring();
}

}  // namespace

void MainWindow::ChangeDone(const Folder& folder, session::Result<Listing> result) {
    HideWaitPanel();
    if (!result) {
        Report(result.Failure());
        // What the calculator holds now, whatever the failure left.
        if (connected_ && folder == shown_) ShowFolder(folder, session::Freshness::Fresh);
        return;
    }
    if (folder == shown_) ShowListing(folder, result.Value());
    UpdateFreeMemory();
}

void MainWindow::DeleteSelected() {
    if (!connected_) return;
    const std::vector<std::size_t> selected = SelectedRows();
    if (selected.empty()) return;
    std::vector<std::string> names;
    std::wstring folders;
    for (std::size_t row : selected) {
        names.push_back(rows_[row].calcName);
        if (rows_[row].IsDirectory())
            folders += Quoted(Wide(rows_[row].displayName)) +
                       L" is a folder: everything in it is deleted too.\r\n";
    }
    std::wstring question =
        names.size() == 1
            ? L"Delete " + Quoted(Wide(rows_[selected.front()].displayName)) +
                  L" from the calculator?"
            : L"Delete these " + std::to_wstring(names.size()) + L" items from the calculator?";
    question += L"\r\n\r\n" + folders +
                L"The calculator keeps no copy: what is deleted cannot be brought back.";
    if (MessageBoxW(window_, question.c_str(), kTitle, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) !=
        IDYES)
        return;
    const Folder folder = shown_;
    ShowWaitPanel(L"Deleting\u2026");
    session_->Delete(
        folder, names,
        folders.empty() ? session::FolderContents::MustBeEmpty : session::FolderContents::DeleteToo,
        [this, folder](session::Result<Listing> result) { ChangeDone(folder, result); });
}

void MainWindow::RenameSelected() {
    const std::vector<std::size_t> selected = SelectedRows();
    if (!connected_ || selected.size() != 1) return;
    SetFocus(list_);
    ListView_EditLabel(list_, static_cast<int>(selected.front()));
}

bool MainWindow::FinishRename(const NMLVDISPINFOW& info) {
    if (!info.item.pszText || info.item.iItem < 0 ||
        static_cast<std::size_t>(info.item.iItem) >= rows_.size())
        return false;
    const session::Entry entry = rows_[static_cast<std::size_t>(info.item.iItem)];
    const std::string typed = Utf8(info.item.pszText);
    if (typed == entry.displayName) return false;
    const std::optional<std::string> name = Utf8ToLatin1(typed);
    if (!name || name->empty()) {
        MessageBoxW(window_,
                    L"The calculator cannot take that name: it holds only Latin-1 letters.", kTitle,
                    MB_ICONERROR | MB_OK);
        return false;
    }
    const Folder folder = shown_;
    ShowWaitPanel(L"Renaming\u2026");
    session_->Rename(
        folder, entry.calcName, *name,
        [this, folder](session::Result<Listing> result) { ChangeDone(folder, result); });
    return false;  // the list shows the calculator's listing once the rename is done
}

void MainWindow::NewFolder() {
    if (!connected_) return;
    const std::optional<std::wstring> typed =
        AskName(instance_, window_, L"New Folder", L"Name of the new folder:", L"NEWDIR");
    if (!typed || typed->empty()) return;
    const std::optional<std::string> name = Utf8ToLatin1(Utf8(*typed));
    if (!name) {
        MessageBoxW(window_,
                    L"The calculator cannot take that name: it holds only Latin-1 letters.", kTitle,
                    MB_ICONERROR | MB_OK);
        return;
    }
    const Folder folder = shown_;
    ShowWaitPanel(L"Making the folder\u2026");
    session_->MakeFolder(folder, *name, [this, folder](session::Result<Listing> result) {
        if (result && folder == shown_) {
            // The new folder also gets its node.
            ShowListing(folder, result.Value());
        }
        ChangeDone(folder, std::move(result));
    });
}

void MainWindow::SendFiles() {
    if (!connected_) return;
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = L"All files\0*.*\0";
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = L"Send Files to the Calculator";
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&dialog)) return;
    // One path, or the folder followed by the names, each ended by a null.
    std::vector<std::wstring> parts;
    for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1) parts.emplace_back(p);
    std::vector<std::wstring> paths;
    if (parts.size() == 1) {
        paths = parts;
    } else {
        for (std::size_t i = 1; i < parts.size(); ++i)
            paths.push_back((fs::path(parts[0]) / parts[i]).wstring());
    }
    PutFiles(shown_, paths);
}

void MainWindow::PutFiles(const Folder& folder, const std::vector<std::wstring>& paths) {
    if (!connected_ || paths.empty()) return;
    std::vector<session::PutItem> items;
    const std::optional<Listing> listing = session_->CachedListing(folder);
    for (const std::wstring& path : paths) {
        if (fs::is_directory(fs::path(path))) {
            // A folder goes with everything in it.
            session_->CopyFolderTo(Utf8(path), folder, false,
                                   [this, folder](session::Result<kalix::backup::TJobResult> r) {
                                       if (!r) Report(r.Failure());
                                       if (folder == shown_)
                                           ShowFolder(folder, session::Freshness::Fresh);
                                   });
            continue;
        }
        session::PutItem item;
        item.pcPath = Utf8(path);
        const std::optional<std::string> name = Utf8ToLatin1(Utf8(FileNamePart(path)));
        const session::Entry* existing =
            listing && name ? session::FindEntry(*listing, *name) : nullptr;
        if (existing) {
            const std::wstring question =
                Quoted(Wide(existing->displayName)) +
                L" is already in this folder of the calculator, which keeps no copy of what is "
                L"stored over.\r\n\r\nReplace it? (No skips this file.)";
            const int answer = MessageBoxW(window_, question.c_str(), kTitle,
                                           MB_ICONWARNING | MB_YESNOCANCEL | MB_DEFBUTTON3);
            if (answer == IDCANCEL) return;
            if (answer == IDNO) continue;
            item.replace = true;
        }
        items.push_back(std::move(item));
    }
    if (items.empty()) return;
    ShowWaitPanel(L"Sending\u2026");
    session_->Put(folder, std::move(items),
                  [this, folder](session::Result<Listing> result) { ChangeDone(folder, result); });
}

void MainWindow::OnDropFiles(HDROP drop) {
    const std::vector<std::wstring> paths = PathsOf(drop);
    POINT at{};
    DragQueryPoint(drop, &at);
    DragFinish(drop);
    if (!connected_) return;
    // Onto a folder of the tree: into that folder; anywhere else: into the shown one.
    Folder target = shown_;
    POINT inTree = at;
    MapWindowPoints(window_, tree_, &inTree, 1);
    TVHITTESTINFO hit{};
    hit.pt = inTree;
    if (ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE) == tree_ &&
        TreeView_HitTest(tree_, &hit) && (hit.flags & TVHT_ONITEM)) {
        TVITEMW item{};
        item.mask = TVIF_PARAM;
        item.hItem = hit.hItem;
        TreeView_GetItem(tree_, &item);
        target = nodeFolders_[static_cast<std::size_t>(item.lParam)];
    }
    PutFiles(target, paths);
}

void MainWindow::PasteFromClipboard() {
    if (!connected_) return;
    PutFiles(shown_, FilesOnClipboard(window_));
}

void MainWindow::FetchSelected(const std::wstring& pcFolder,
                               std::function<void(std::vector<std::wstring>)> done) {
    std::vector<session::GetItem> items;
    std::vector<std::wstring> paths;
    for (std::size_t row : SelectedRows()) {
        const session::Entry& entry = rows_[row];
        const std::wstring path = PcPathIn(pcFolder, entry);
        paths.push_back(path);
        if (entry.IsDirectory()) {
            Folder folder = shown_;
            folder.push_back(entry.calcName);
            session_->CopyFolderFrom(folder, Utf8(pcFolder),
                                     [this](session::Result<kalix::backup::TJobResult> r) {
                                         if (!r) Report(r.Failure());
                                     });
            continue;
        }
        items.push_back({shown_, entry.calcName, Utf8(path)});
    }
    ShowWaitPanel(L"Copying\u2026");
    session_->Get(std::move(items),
                  [this, paths, done = std::move(done)](session::Result<session::Nothing> result) {
                      HideWaitPanel();
                      if (!result) {
                          Report(result.Failure());
                          return;
                      }
                      ShowState(Wide(version_));
                      if (done) done(paths);
                  });
}

void MainWindow::CopyToFolder() {
    if (!connected_ || SelectedRows().empty()) return;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return;
    std::wstring folder;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(L"Copy to Folder");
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
    if (folder.empty()) return;
    // A file of the same name is kept unless the user says otherwise.
    std::wstring existing;
    for (std::size_t row : SelectedRows())
        if (fs::exists(fs::path(PcPathIn(folder, rows_[row]))))
            existing += L"\r\n" + FileNamePart(PcPathIn(folder, rows_[row]));
    if (!existing.empty() &&
        MessageBoxW(
            window_,
            (L"These files are already in the folder:" + existing + L"\r\n\r\nReplace them?")
                .c_str(),
            kTitle, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    FetchSelected(folder, nullptr);
}

void MainWindow::CopyToClipboard() {
    if (!connected_ || SelectedRows().empty()) return;
    // The objects are fetched first: a file list must name files that exist.
    FetchSelected(Wide(platform::GetTempDir()), [this](std::vector<std::wstring> paths) {
        if (!PutFilesOnClipboard(window_, paths))
            MessageBoxW(window_, L"The clipboard could not be opened.", kTitle,
                        MB_ICONERROR | MB_OK);
    });
}

void MainWindow::ShowProperties() {
    const std::vector<std::size_t> selected = SelectedRows();
    if (selected.empty()) return;
    std::vector<std::wstring> names;
    std::int64_t total = 0;
    for (std::size_t row : selected) {
        names.push_back(Wide(rows_[row].displayName));
        total += rows_[row].size;
    }
    const auto bytes = static_cast<std::int32_t>(total > INT32_MAX ? INT32_MAX : total);
    ShowPropertiesDialog(instance_, window_, names, bytes,
                         EstimatedSeconds(bytes, static_cast<int>(ChosenSpeed())));
}

void MainWindow::ShowAbout() {
    // The hidden viewer is not part of this window yet: the gesture opens nothing.
    ShowAboutDialog(instance_, window_, nullptr);
}

void MainWindow::OpenHelp() {
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring help = (fs::path(program).parent_path() / kHelpFileName).wstring();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        MessageBoxW(window_, (L"The help could not be opened: " + help).c_str(), kTitle,
                    MB_ICONERROR | MB_OK);
}

}  // namespace winui
