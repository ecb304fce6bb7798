/*
 * Turns what the user does in the folder tree, the object list and the View and Help menus into
 * calls on the window core or changes to widgets. Each tree node carries its calculator entry, and
 * FolderOf and NodeOf translate between a node and the path of names the core works with. Opening,
 * refreshing and selecting only ask the core, which decides what is shown. The bars' visibility
 * and the list's style are kept by the widgets themselves, and prepareViewMenu copies them into
 * the check marks before the menu opens.
 */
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

// Walks up from the node and puts each name in front, so a node B below A below the top gives {A,
// B}. The top node adds no name: it and a null node both give the empty folder.
session::Folder MainWindow::FolderOf(const QTreeWidgetItem* node) {
    session::Folder folder;
    for (; node && node->parent(); node = node->parent())
        folder.insert(folder.begin(), EntryOf(node).calcName);
    return folder;
}

// The reverse of FolderOf, one level per name. The empty folder gives the top node; once a name is
// not found, node stays null through the remaining names and null is returned.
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

// The tree signals the new current node before setCurrentItem returns, so the flag needs to cover
// just this call.
void MainWindow::SelectNode(QTreeWidgetItem* node) {
    selectingNode_ = true;
    directoryTree->setCurrentItem(node);
    selectingNode_ = false;
}

void MainWindow::showDirectory(QTreeWidgetItem* node) {
    if (!node) return core_->ClearFolder();
    core_->ShowFolder(FolderOf(node));
}

void MainWindow::refresh() {
    // A keyboard move still waiting in the timer would otherwise show its folder after the refresh
    // has begun.
    treeMoveTimer->stop();
    directoryTree->setFocus();
    core_->Refresh();
}

void MainWindow::prepareViewMenu() {
    // isHidden tells whether the bar itself was hidden, while isVisible would also be false
    // whenever the window is not on screen.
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
    // Qt has already flipped the check mark when the handler runs, so this is the new setting. It
    // is stored for the next start and given to the core for the copies to come.
    ui::StoreVerifyAfterCopy(verifyAction->isChecked());
    core_->SetVerifyAfterCopy(verifyAction->isChecked());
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
    core_->SelectAll();
}

void MainWindow::invertSelection() {
    core_->InvertSelection();
}

void MainWindow::prepareEditCommands() {
    // The clipboard is looked at first because ShowCommands draws from the core's state, which
    // Paste depends on.
    core_->SetClipboardHasFiles(!ui::ClipboardFileList().isEmpty());
    ShowCommands();
}

void MainWindow::prepareFileMenu() {
    ShowCommands();
}

void MainWindow::onListKey(int key, Qt::KeyboardModifiers shift) {
    // While a name is being edited, Enter belongs to the editor. With no current item the row is
    // -1, which openFolder turns away.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !objectList->IsEditing())
        openFolder(objectList->CurrentView()->currentIndex().row());
    if (key == Qt::Key_M && (shift & Qt::ControlModifier) && TheViewer) TheViewer->exec();
}

void MainWindow::onListDoubleClicked(int item) {
    openFolder(item);
}

// The item is matched to the core's row by calculator name, not by position, so the list's order
// need not be the core's. An item the core does not list opens nothing.
void MainWindow::openFolder(int item) {
    if (item < 0 || item >= objectList->Count() || !core_->Connected()) return;
    const std::string name = objectList->EntryAt(item).calcName;
    const Listing& rows = core_->Rows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].calcName == name) core_->OpenRow(row);
}

void MainWindow::showProperties() {
    if (core_->SelectedCount() == 0 || !ThePropertiesDialog) return;
    // At the speed the list shows, also one not connected with yet.
    const kalix::window::SelectionFigures figures = core_->Figures(SpeedChoice());
    QString names;
    for (const std::string& name : figures.names) names += QString::fromStdString(name) + '\n';
    ThePropertiesDialog->ShowProperties(names, QString::fromStdString(figures.sizeText),
                                        QString::fromStdString(figures.timeText));
}

void MainWindow::openHelp() {
    // Made on first use and kept, so it is centred once and later opens where the user left it.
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
