#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "mandel/ViewerWindow.h"
#include "ui/AboutDialog.h"
#include "ui/ClipboardFiles.h"
#include "ui/CopySettings.h"
#include "ui/EntryData.h"
#include "ui/HelpWindow.h"
#include "ui/ImageList.h"
#include "ui/KitInfo.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowOperation.h"
#include "ui/PropertiesDialog.h"

namespace session = kalix::session;

namespace {

session::Entry EntryOf(const QTreeWidgetItem* node) {
    return node->data(0, ui::kEntryRole).value<session::Entry>();
}

}  // namespace

void MainWindow::SetNodeOpen(QTreeWidgetItem* node, bool open) {
    node->setIcon(0, ui::ImageListIcon(open ? ui::imOpenFolder : ui::imClosedFolder));
}

session::Folder MainWindow::FolderOf(const QTreeWidgetItem* node) {
    session::Folder folder;
    for (; node && node->parent(); node = node->parent())
        folder.insert(folder.begin(), EntryOf(node).calcName);
    return folder;
}

QTreeWidgetItem* MainWindow::NodeOf(const Folder& folder) const {
    QTreeWidgetItem* node = RootNode();
    for (const std::string& name : folder) {
        QTreeWidgetItem* below = nullptr;
        for (int i = 0; node && i < node->childCount() && !below; ++i)
            if (EntryOf(node->child(i)).calcName == name) below = node->child(i);
        node = below;
    }
    return node;
}

void MainWindow::SelectNode(QTreeWidgetItem* node) {
    selectingNode_ = true;
    directoryTree->setCurrentItem(node);
    selectingNode_ = false;
}

void MainWindow::SyncNodes(QTreeWidgetItem* node, const Listing& listing) {
    // Nodes of folders that are gone go; each folder listed has one node, new ones in the
    // listing's place. Nodes that stay keep what is below them.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        const session::Entry* listed =
            session::FindEntry(listing, EntryOf(node->child(i)).calcName);
        if (!listed || !listed->IsDirectory()) delete node->child(i);
    }
    int place = 0;
    for (const session::Entry& entry : listing) {
        if (!entry.IsDirectory()) continue;
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < node->childCount() && !child; ++i)
            if (EntryOf(node->child(i)).calcName == entry.calcName) child = node->child(i);
        if (!child) {
            child = new QTreeWidgetItem(QStringList(ui::ShownName(entry)));
            node->insertChild(std::min(place, node->childCount()), child);
            SetNodeOpen(child, child == directoryTree->currentItem());
        }
        child->setData(0, ui::kEntryRole, QVariant::fromValue(entry));
        ++place;
    }
}

void MainWindow::ShowListing(const Folder& folder, const Listing& listing) {
    if (QTreeWidgetItem* node = NodeOf(folder)) SyncNodes(node, listing);
    // A folder chosen in the tree meanwhile shows once the operation has ended.
    const QTreeWidgetItem* chosen = directoryTree->currentItem();
    if (!chosen || FolderOf(chosen) != folder) return;
    objectList->ShowListing(listing);
    shownFolder = folder;
}

void MainWindow::ReadFolder(const Folder& folder, session::Freshness freshness,
                            std::function<void()> then) {
    running_ = session_->List(folder, Ended<Listing>([this, folder, then](Listing& listing) {
                                  ShowListing(folder, listing);
                                  if (then) then();
                              }),
                              freshness);
}

void MainWindow::ReadFreeMemory(std::function<void()> then) {
    running_ = session_->FreeMemory(Ended<std::string>(
        [this, then](std::string& text) {
            statusPanels[1]->setText("Free mem: " + QString::fromStdString(text));
            if (then) then();
        },
        [then](const Error&) {
            if (then) then();
        }));
}

void MainWindow::AfterFailedChange(const Folder& folder, const Error& error) {
    if (error.Kind() == session::ErrorKind::LineLost) return;
    // Refused before anything was sent, or found not done by the listing after it: the session
    // keeps what the calculator holds. Cut off half way, it keeps nothing of the folder, which
    // is read again; the failure stays in the status bar.
    if (const std::optional<Listing> kept = session_->CachedListing(folder)) {
        ShowListing(folder, *kept);
        return;
    }
    if (!connected_) return;
    const QString state = StatusText(0);
    ReadFolder(folder, session::Freshness::Fresh, [this, state] { ShowState(state); });
}

void MainWindow::showDirectory(QTreeWidgetItem* node) {
    if (!node) {
        objectList->Clear();
        shownFolder.reset();
        return;
    }
    const Folder folder = FolderOf(node);
    // A folder listed before shows at once, without the line.
    if (const std::optional<Listing> kept = session_->CachedListing(folder)) {
        ShowListing(folder, *kept);
        if (waitPanel->text().startsWith("Reading ")) HideWaitPanel();
        ShowConnectedState();
        return;
    }
    ShowWaitPanel("Reading " + node->text(0) + "\u2026");
    ReadFolder(folder, session::Freshness::Cached, [this] { ShowConnectedState(); });
}

void MainWindow::refresh() {
    treeMoveTimer->stop();
    directoryTree->setFocus();
    QTreeWidgetItem* node = directoryTree->currentItem();
    const auto shown = [this] { ShowConnectedState(); };
    if (!node) {
        showDirectory(nullptr);
        ReadFreeMemory(shown);
        return;
    }
    ShowWaitPanel("Reading " + node->text(0) + "\u2026");
    ReadFolder(FolderOf(node), session::Freshness::Fresh, [this, shown] { ReadFreeMemory(shown); });
}

void MainWindow::prepareViewMenu() {
    toolBarAction->setChecked(!connectionBar->isHidden());
    statusBarAction->setChecked(!statusLine->isHidden());
    // One of the view modes is always the chosen one; the group keeps the others off.
    switch (objectList->ViewStyle()) {
        case TListView::vsIcon:
            largeIconsAction->setChecked(true);
            break;
        case TListView::vsSmallIcon:
            smallIconsAction->setChecked(true);
            break;
        case TListView::vsList:
            listAction->setChecked(true);
            break;
        case TListView::vsReport:
            detailsAction->setChecked(true);
            break;
    }
}

void MainWindow::toggleToolBar() {
    connectionBar->setVisible(connectionBar->isHidden());
}

void MainWindow::toggleStatusBar() {
    statusLine->setVisible(statusLine->isHidden());
}

void MainWindow::toggleVerify() {
    ui::StoreVerifyAfterCopy(verifyAction->isChecked());
}

void MainWindow::showLargeIcons() {
    objectList->SetViewStyle(TListView::vsIcon);
}

void MainWindow::showSmallIcons() {
    objectList->SetViewStyle(TListView::vsSmallIcon);
}

void MainWindow::showList() {
    objectList->SetViewStyle(TListView::vsList);
}

void MainWindow::showDetails() {
    objectList->SetViewStyle(TListView::vsReport);
}

void MainWindow::selectAll() {
    for (int i = 0; i < objectList->Count(); ++i) objectList->SetSelected(i, true);
}

void MainWindow::invertSelection() {
    for (int i = 0; i < objectList->Count(); ++i)
        objectList->SetSelected(i, !objectList->Selected(i));
}

void MainWindow::EnableSelectionCommands() {
    const int selected = objectList->SelCount();
    for (QAction* item : {copyAction, copyToFolderAction, deleteAction, propertiesAction})
        item->setEnabled(selected > 0);
    renameAction->setEnabled(selected == 1 && objectList->isEnabled());
}

void MainWindow::prepareEditCommands() {
    EnableSelectionCommands();
    targetFiles = ui::ClipboardFileList();
    pasteAction->setEnabled(!targetFiles.isEmpty());
}

void MainWindow::prepareFileMenu() {
    propertiesAction->setEnabled(objectList->SelCount() > 0);
}

void MainWindow::onListKey(int key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Delete && !objectList->IsEditing()) deleteSelected();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !objectList->IsEditing())
        openFolder(objectList->CurrentView()->currentIndex().row());
    if (key == Qt::Key_M && (shift & Qt::ControlModifier) && TheViewer) TheViewer->exec();
}

void MainWindow::onListDoubleClicked(int item) {
    openFolder(item);
}

void MainWindow::openFolder(int item) {
    if (item < 0 || item >= objectList->Count() || !objectList->isEnabled()) return;
    const session::Entry entry = objectList->EntryAt(item);
    if (!entry.IsDirectory()) return;
    QTreeWidgetItem* node = directoryTree->currentItem();
    if (!node) return;
    for (int i = 0; i < node->childCount(); ++i) {
        if (EntryOf(node->child(i)).calcName != entry.calcName) continue;
        node->setExpanded(true);
        // The tree's own change shows the folder, as a click on it would.
        directoryTree->setCurrentItem(node->child(i));
        return;
    }
}

void MainWindow::goUp() {
    if (!directoryTree->isEnabled()) return;
    QTreeWidgetItem* node = directoryTree->currentItem();
    if (node && node->parent()) directoryTree->setCurrentItem(node->parent());
}

void MainWindow::showProperties() {
    if (objectList->SelCount() == 0 || !ThePropertiesDialog) return;
    QString names;
    std::int64_t total = 0;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        const session::Entry entry = objectList->EntryAt(i);
        names += ui::ShownName(entry) + '\n';
        total += entry.size;
    }
    const int speed = static_cast<int>(SpeedChoice());
    const auto bytes = static_cast<std::int32_t>(
        std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    ThePropertiesDialog->ShowProperties(names, bytes, EstimatedSeconds(bytes, speed));
}

void MainWindow::openHelp() {
    if (!helpWindow) {
        helpWindow = new HelpWindow(HelpFolders, this);
        // Over the middle of the window it helps with, where the user looks.
        QRect frame = helpWindow->frameGeometry();
        frame.moveCenter(frameGeometry().center());
        helpWindow->move(frame.topLeft());
    }
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::showAbout() {
    AboutDialog box(this);
    box.exec();
}
