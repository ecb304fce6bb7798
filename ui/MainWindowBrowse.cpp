// The main window: the directory tree, the object list, the View and Edit menus, help and
// About.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "link/CalcObject.h"
#include "link/Server.h"
#include "mandel/ViewerWindow.h"
#include "ui/AboutDialog.h"
#include "ui/ClipboardFiles.h"
#include "ui/HelpWindow.h"
#include "ui/ImageList.h"
#include "ui/KitInfo.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowBusy.h"
#include "ui/PropertiesDialog.h"

using kalix::TCalcObject;

namespace {

// Calculator names and replies are bytes: Latin-1 keeps each byte as one character.
QString FromCalculator(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TCalcObject* MainWindow::ObjectOf(const QTreeWidgetItem* node) {
    return static_cast<TCalcObject*>(node->data(0, Qt::UserRole).value<void*>());
}

void MainWindow::SetNodeOpen(QTreeWidgetItem* node, bool open) {
    node->setIcon(0, ui::ImageListIcon(open ? ui::imOpenFolder : ui::imClosedFolder));
}

QTreeWidgetItem* MainWindow::AddNode(QTreeWidgetItem* parent, TCalcObject* object) {
    auto* node = new QTreeWidgetItem(parent, QStringList(FromCalculator(object->Name)));
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(object)));
    SetNodeOpen(node, false);
    return node;
}

void MainWindow::ShowVersionAndMemory() {
    ShowState(FromCalculator(server_->Version));
    statusPanels[1]->setText("Free mem: " + FromCalculator(server_->GetFreeMemory()));
}

void MainWindow::showDirectory(QTreeWidgetItem* node) {
    TBusy busy(*this);
    ShowWaitPanel(node ? "Reading " + node->text(0) + "\u2026" : QString("Reading\u2026"));
    TFinally hide([this] { HideWaitPanel(); });
    objectList->Clear();
    if (node) {
        TCalcObject* directory = ObjectOf(node);
        currentPath = FromCalculator(directory->GetPath());
        for (TCalcObject* child : directory->GetChildren()) {
            const QString name = FromCalculator(child->Name);
            if (child->IsDirectory()) {
                bool shown = false;
                for (int i = 0; i < node->childCount() && !shown; ++i)
                    shown = node->child(i)->text(0) == name;
                if (!shown) AddNode(node, child);
            }
            objectList->AddItem(name, QString::number(child->Size), child->Kind);
        }
    }
    ShowVersionAndMemory();
}

void MainWindow::ForgetListing(QTreeWidgetItem* node) {
    // The nodes go before the objects they refer to.
    qDeleteAll(node->takeChildren());
    ObjectOf(node)->ClearChildren();
}

void MainWindow::refresh() {
    TBusy busy(*this);
    treeMoveTimer->stop();
    QTreeWidgetItem* selected = directoryTree->currentItem();
    ShowWaitPanel(selected ? "Reading " + selected->text(0) + "\u2026" : QString("Reading\u2026"));
    TFinally hide([this] { HideWaitPanel(); });
    refreshTimer->stop();
    directoryTree->setFocus();
    QTreeWidgetItem* node = directoryTree->currentItem();
    if (node) ForgetListing(node);
    // The two selection changes each show what is selected; while busy the tree's own signal
    // is not followed, so they are shown here.
    directoryTree->setCurrentItem(nullptr);
    showDirectory(nullptr);
    directoryTree->setCurrentItem(node);
    showDirectory(node);
    showDirectory(node);
    ShowVersionAndMemory();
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
    for (QAction* item : {copyAction, deleteAction, propertiesAction})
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
    if (key == Qt::Key_Delete && !objectList->IsEditing() && !Busy()) deleteSelected();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !objectList->IsEditing() && !Busy())
        openFolder(objectList->CurrentView()->currentIndex().row());
    if (key == Qt::Key_M && (shift & Qt::ControlModifier) && TheViewer) TheViewer->exec();
}

void MainWindow::onListDoubleClicked(int item) {
    openFolder(item);
}

void MainWindow::openFolder(int item) {
    if (item < 0 || item >= objectList->Count() || !objectList->isEnabled()) return;
    if (objectList->ImageIndex(item) != ui::imClosedFolder) return;
    QTreeWidgetItem* node = directoryTree->currentItem();
    if (!node) return;
    const QString name = objectList->Caption(item);
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->text(0) != name) continue;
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
    std::int32_t total = 0;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        names += objectList->Caption(i) + '\n';
        total += objectList->SubItem(i).toInt();
    }
    const int speed = speedList->currentText().toInt();
    ThePropertiesDialog->ShowProperties(names, total, EstimatedSeconds(total, speed));
}

void MainWindow::openHelp() {
    if (!helpWindow) helpWindow = new HelpWindow(HelpFolders, this);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::showAbout() {
    AboutDialog box(this);
    box.exec();
}
