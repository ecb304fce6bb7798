// The tree of folders and the list of the shown folder's objects: filling them from the
// session's listings, sorting, views, selection, menus' states.
#include <windowsx.h>

#include <algorithm>

#include "window/Sorting.h"
#include "winui/MainWindow.h"
#include "winui/Menus.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;
namespace window = kalix::window;

namespace {

constexpr const wchar_t* kDeviceName = L"Corvane Kalix";

// The clipboard holds files to send.
bool ClipboardHasFiles() {
    return IsClipboardFormatAvailable(CF_HDROP) != FALSE;
}

}  // namespace

// The guard keeps OnTreeSelection from taking the selection changes made here for the user's.
// Nodes are deleted before their folders are cleared, so that no node is left holding an index
// past the end of nodeFolders_. The root is added first and so has index 0; its folder is the
// empty one.
void MainWindow::ResetTree() {
    followingCore_ = true;
    TreeView_DeleteAllItems(tree_);
    nodeFolders_.clear();
    const HTREEITEM root = AddNode(TVI_ROOT, {}, kDeviceName);
    TreeView_SelectItem(tree_, root);
    followingCore_ = false;
}

// The node must be a live item of this tree. The reference points into nodeFolders_, so it holds
// only until the next AddNode or ResetTree: copy the folder if nodes are added while it is in use.
const MainWindow::Folder& MainWindow::FolderOf(HTREEITEM node) const {
    TVITEMW item{};
    item.mask = TVIF_PARAM;
    item.hItem = node;
    TreeView_GetItem(tree_, &item);
    return nodeFolders_[static_cast<std::size_t>(item.lParam)];
}

HTREEITEM MainWindow::AddNode(HTREEITEM parent, const Folder& folder, const std::wstring& text) {
    nodeFolders_.push_back(folder);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    // A folder not yet read may hold others: it shows its button until its listing says.
    insert.item.cChildren = 1;
    // The item struct wants a non-const pointer, but an insertion only reads the text and the tree
    // keeps its own copy.
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    // The index of the folder just pushed. Entries of deleted nodes stay in nodeFolders_ until
    // ResetTree, because erasing one would shift the indices that other nodes hold.
    insert.item.lParam = static_cast<LPARAM>(nodeFolders_.size() - 1);
    insert.item.iImage = folderIcon_;
    insert.item.iSelectedImage = openFolderIcon_;
    return TreeView_InsertItem(tree_, &insert);
}

// Walks down from the root, one level for each part of the folder: for a folder of two parts it
// looks for the first among the root's children, then for the second among that child's children.
// An empty folder gives the root; a level without a match gives null, which ends the walk.
HTREEITEM MainWindow::NodeOf(const Folder& folder) const {
    HTREEITEM node = TreeView_GetRoot(tree_);
    for (std::size_t depth = 0; node && depth < folder.size(); ++depth) {
        HTREEITEM child = TreeView_GetChild(tree_, node);
        for (; child; child = TreeView_GetNextSibling(tree_, child)) {
            const Folder& f = FolderOf(child);
            if (f.size() == depth + 1 && f[depth] == folder[depth]) break;
        }
        node = child;
    }
    return node;
}

void MainWindow::SyncTree(HTREEITEM node) {
    if (!node || !core_) return;
    // A copy, not a reference: AddNode below grows nodeFolders_ and may move its elements.
    const Folder folder = FolderOf(node);
    if (const std::optional<Listing> listing = core_->Listed(folder)) {
        // A node for each folder listed, none for one that is gone.
        for (HTREEITEM child = TreeView_GetChild(tree_, node); child;) {
            // Taken before the deletion, after which the child's handle can no longer be used to
            // find its sibling.
            const HTREEITEM next = TreeView_GetNextSibling(tree_, child);
            const session::Entry* entry = session::FindEntry(*listing, FolderOf(child).back());
            if (!entry || !entry->IsDirectory()) TreeView_DeleteItem(tree_, child);
            child = next;
        }
        bool added = false, hasFolders = false;
        for (const session::Entry& entry : *listing) {
            if (!entry.IsDirectory()) continue;
            hasFolders = true;
            Folder child = folder;
            child.push_back(entry.calcName);
            // Nodes already there are kept, so a repeated sync adds no duplicates and leaves their
            // expansion as it was.
            if (!NodeOf(child)) {
                AddNode(node, child, Wide(entry.displayName));
                added = true;
            }
        }
        TVITEMW children{};
        children.mask = TVIF_CHILDREN;
        children.hItem = node;
        // Replaces the button AddNode gave on trust: a folder whose listing has no sub-folders
        // loses it.
        children.cChildren = hasFolders ? 1 : 0;
        TreeView_SetItem(tree_, &children);
        // Only the root opens by itself, when it gains a folder; deeper nodes wait for the user.
        if (added && folder.empty()) TreeView_Expand(tree_, node, TVE_EXPAND);
    }
    // Goes on even where this node has no listing, so every node below is brought up to date in
    // one call from the root.
    for (HTREEITEM child = TreeView_GetChild(tree_, node); child;
         child = TreeView_GetNextSibling(tree_, child))
        SyncTree(child);
}

void MainWindow::OnTreeSelection(const NMTREEVIEWW& change) {
    if (followingCore_ || !change.itemNew.hItem || !connected_) return;
    const Folder folder = nodeFolders_[static_cast<std::size_t>(change.itemNew.lParam)];
    // Nothing is asked for when the folder is already shown. With no folder shown, the empty
    // optional differs from every folder, the root's included, so the root can still be opened.
    if (core_->Shown() != folder) core_->ShowFolder(folder);
}

void MainWindow::ShowRows() {
    order_.resize(core_->Rows().size());
    // Starts from the core's own order, 0, 1, 2 for three rows, which SortRows leaves alone while
    // no column has been chosen.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    SortRows();
    // The list keeps these states by item position, so without clearing them the new rows would
    // inherit the old rows' selection and focus.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list_, order_.size(), 0);
    // The list holds no texts and asks for them as it draws, so it must be redrawn even when the
    // count is unchanged.
    InvalidateRect(list_, nullptr, TRUE);
    ShowWelcome();
    SetWindowTextW(window_, Wide(core_->Title()).c_str());
    // The tree follows the folder shown, wherever the core went (Up, a row opened).
    if (const std::optional<Folder>& shown = core_->Shown()) {
        // A folder without a node yet leaves the tree's selection alone.
        if (const HTREEITEM node = NodeOf(*shown); node && TreeView_GetSelection(tree_) != node) {
            followingCore_ = true;
            TreeView_EnsureVisible(tree_, node);
            TreeView_SelectItem(tree_, node);
            followingCore_ = false;
        }
    }
}

// Turns a list position into the core's row through order_. Null for -1, for a position past the
// end and for a row the core no longer has, as when its rows have shrunk before ShowRows runs. The
// pointer leads into the core's rows, so use it at once and don't keep it.
const session::Entry* MainWindow::EntryAt(int item) const {
    if (item < 0 || static_cast<std::size_t>(item) >= order_.size()) return nullptr;
    const std::size_t row = order_[static_cast<std::size_t>(item)];
    return row < core_->Rows().size() ? &core_->Rows()[row] : nullptr;
}

// The list's type-ahead: the next row from the one given whose name starts with what was typed,
// without regard to case, round to the top.
LRESULT MainWindow::FindRow(const NMLVFINDITEMW& find) const {
    if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
    const std::wstring typed = find.lvfi.psz;
    const int count = static_cast<int>(order_.size());
    for (int step = 0; step < count; ++step) {
        // With five rows and a start at 3, the items tried are 3, 4, 0, 1 and 2.
        const int item = (find.iStart + step) % count;
        const session::Entry* entry = EntryAt(item);
        if (!entry) continue;
        const std::wstring name = Wide(entry->displayName);
        // Only as many characters of the name as were typed are compared, so "pr" finds "Program";
        // the length test comes first so that a shorter name is not read past its end.
        if (name.size() >= typed.size() &&
            CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, name.c_str(),
                            static_cast<int>(typed.size()), typed.c_str(),
                            static_cast<int>(typed.size()), nullptr, nullptr, 0) == CSTR_EQUAL)
            return item;
    }
    return -1;
}

LRESULT MainWindow::OnListNotify(NMHDR* header) {
    switch (header->code) {
        case LVN_GETDISPINFOW:
            OnListDisplayInfo(*reinterpret_cast<NMLVDISPINFOW*>(header));
            return 0;
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
            // A second click on the same column turns the order round; another column starts
            // ascending.
            sortDescending_ = column == sortColumn_ ? !sortDescending_ : false;
            sortColumn_ = column;
            SortRows();
            // The selection goes with its rows.
            ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
            for (std::size_t item = 0; item < order_.size(); ++item)
                if (core_->Selected(order_[item]))
                    ListView_SetItemState(list_, static_cast<int>(item), LVIS_SELECTED,
                                          LVIS_SELECTED);
            InvalidateRect(list_, nullptr, TRUE);
            return 0;
        }
        case LVN_ITEMACTIVATE: {
            // A folder opens, as in Explorer.
            const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
            // An activation can come without an item, as -1; EntryAt refuses it before order_ is
            // indexed.
            if (EntryAt(activate->iItem))
                core_->OpenRow(order_[static_cast<std::size_t>(activate->iItem)]);
            return 0;
        }
        case LVN_BEGINLABELEDITW:
            // TRUE forbids the edit, so no rename can begin while disconnected.
            return connected_ ? FALSE : TRUE;
        case LVN_ENDLABELEDITW:
            // The list shows the calculator's listing once the rename is done.
            FinishRename(*reinterpret_cast<NMLVDISPINFOW*>(header));
            return FALSE;
        case LVN_ITEMCHANGED:
        // A virtual list reports a range selected at once, as with Shift, by this second code.
        case LVN_ODSTATECHANGED:
            SyncSelection();
            return 0;
        case LVN_KEYDOWN:
            // The second way into the hidden viewer.
            if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == 'M' && GetKeyState(VK_CONTROL) < 0)
                viewer_->ShowModal(window_);
            return 0;
        case LVN_BEGINDRAG:
        case LVN_BEGINRDRAG:
            DragObjectsOut();
            return 0;
        case LVN_ODFINDITEMW:
            return FindRow(*reinterpret_cast<NMLVFINDITEMW*>(header));
        default:
            return 0;
    }
}

void MainWindow::OnListDisplayInfo(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    const session::Entry* found = EntryAt(item.iItem);
    if (!found) return;
    const session::Entry& entry = *found;
    if (item.mask & LVIF_TEXT) {
        std::wstring text;
        if (item.iSubItem == 0) text = Wide(entry.displayName);
        if (item.iSubItem == 1) text = std::to_wstring(entry.size);
        if (item.iSubItem == 2) text = Wide(session::KindName(entry.kind));
        // Cuts the text to the control's buffer and always ends it with a null.
        lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
    }
    if (item.mask & LVIF_IMAGE) {
        const bool program =
            entry.kind == session::EntryKind::Program || entry.kind == session::EntryKind::Code;
        item.iImage = entry.IsDirectory() ? folderIcon_ : program ? programIcon_ : documentIcon_;
    }
}

void MainWindow::SortRows() {
    // The choice of column outlasts the folder: ShowRows comes here for each new set of rows.
    if (sortColumn_ < 0) return;  // the calculator's own order
    const int column = sortColumn_;
    const bool descending = sortDescending_;
    const window::SortColumn by = column == 1   ? window::SortColumn::Size
                                  : column == 2 ? window::SortColumn::Type
                                                : window::SortColumn::Name;
    order_ = window::SortedRows(core_->Rows(), by, descending);
    // The header shows the order.
    const HWND header = ListView_GetHeader(list_);
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        // Both arrows are cleared on every column first, so the one sorted by before loses its
        // own.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column) item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, i, &item);
    }
}

void MainWindow::SetView(DWORD view) {
    ListView_SetView(list_, view);
}

std::vector<std::size_t> MainWindow::SelectedRows() const {
    std::vector<std::size_t> selected;
    for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
        if (EntryAt(i)) selected.push_back(order_[static_cast<std::size_t>(i)]);
    return selected;
}

void MainWindow::SyncSelection() {
    // The list can send notifications while there is no core.
    if (core_) core_->Select(SelectedRows());
}

void MainWindow::SelectAll(bool invert) {
    if (!invert) {
        // Item -1 stands for all items in one message.
        ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    for (int i = 0; i < static_cast<int>(order_.size()); ++i) {
        const UINT state = ListView_GetItemState(list_, i, LVIS_SELECTED);
        ListView_SetItemState(list_, i, state ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    }
}

void MainWindow::OnContextMenu(HWND control, POINT at) {
    if (control != list_) return;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the focused item, or the list's corner.
        RECT r{};
        const int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
        if (focused < 0 || !ListView_GetItemRect(list_, focused, &r, LVIR_LABEL))
            GetClientRect(list_, &r);
        // The rectangle is in the list's client coordinates, while the menu is placed in screen
        // coordinates, as a mouse position already is.
        at = {r.left, r.bottom};
        ClientToScreen(list_, &at);
    }
    OwnedMenu menu(BuildContextMenu());
    HMENU popup = menu.get();
    EnableCommands(popup);
    // Returns once the menu has closed, so menu may then destroy it; the chosen command goes to
    // window_ as a message.
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
}

void MainWindow::EnableCommands(HMENU menu) {
    // The core is told the present selection and clipboard before it is asked for any command's
    // state. Objects this window copied count as something to paste, just as files do.
    SyncSelection();
    core_->SetClipboardHasFiles(ClipboardHasFiles() || OwnCopyOnClipboard());
    for (const window::CommandRow& row : window::Commands()) {
        const bool enabled = Handles(row.command) && core_->State(row.command).enabled;
        // A command that this menu lacks is simply not found, so the whole table can be run over
        // the short context menu too.
        EnableMenuItem(menu, CommandId(row.command),
                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
    const DWORD view = ListView_GetView(list_);
    const std::pair<window::Command, bool> checks[] = {
        {window::Command::VerifyAfterCopy, verifyAfterCopy_},
        {window::Command::ToolBar, IsWindowVisible(toolBar_) != FALSE},
        {window::Command::StatusBar, IsWindowVisible(statusBar_) != FALSE},
        {window::Command::SmallIcons, view == LV_VIEW_SMALLICON},
        {window::Command::List, view == LV_VIEW_LIST},
        {window::Command::Details, view == LV_VIEW_DETAILS},
    };
    for (const auto& [command, on] : checks)
        CheckMenuItem(menu, CommandId(command), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace winui
