// TForm1: the directory tree, the object list, the View and Edit menus, help and About.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "ui/About.h"
#include "link/CalcObject.h"
#include "ui/ClipboardFiles.h"
#include "ui/ImageList.h"
#include "ui/ListView.h"
#include "mandel/MandelF.h"
#include "ui/Properties.h"
#include "link/Server.h"
#include "ui/Unit1.h"
#include "ui/Unit1Busy.h"

using kalix::TCalcObject;

namespace {

// Calculator names and replies are bytes: Latin-1 keeps each byte as one character.
QString FromCalculator(const std::string& text) {
    // The explicit length keeps a zero byte from ending the text early. Byte 0xE9 becomes U+00E9,
    // and ToCalculator in Unit1Transfer.cpp turns it back into the same byte.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The node must not be null and must carry the TCalcObject pointer that AddNode or FormCreate
// stored. The pointer is borrowed: deleting a node leaves its object alone.
TCalcObject* TForm1::ObjectOf(const QTreeWidgetItem* node) {
    return static_cast<TCalcObject*>(node->data(0, Qt::UserRole).value<void*>());
}

void TForm1::SetNodeOpen(QTreeWidgetItem* node, bool open) {
    node->setIcon(0, ui::ImageListIcon(open ? ui::imOpenFolder : ui::imClosedFolder));
}

QTreeWidgetItem* TForm1::AddNode(QTreeWidgetItem* parent, TCalcObject* object) {
    auto* node = new QTreeWidgetItem(parent, QStringList(FromCalculator(object->Name)));
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(object)));
    SetNodeOpen(node, false);
    return node;
}

void TForm1::ShowVersionAndMemory() {
    StatusPanel[0]->setText(FromCalculator(server_->Version));
    StatusPanel[1]->setText("Free mem: " + FromCalculator(server_->GetFreeMemory()));
}

// Adds nodes for the subdirectories and fills the list with all children. A null node only empties
// the list and leaves CurrentPath as it was.
void TForm1::TreeView1Change(QTreeWidgetItem* node) {
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    ListView1->Clear();
    if (node) {
        TCalcObject* directory = ObjectOf(node);
        // Copy, delete, paste and rename later pass this path to ChangeDir, so it must match the
        // objects listed below.
        CurrentPath = FromCalculator(directory->GetPath());
        for (TCalcObject* child : directory->GetChildren()) {
            const QString name = FromCalculator(child->Name);
            if (child->IsDirectory()) {
                bool shown = false;
                // Compared by name, so showing a node again, as Refresh1Click does, adds no second
                // node for a subdirectory already in the tree.
                for (int i = 0; i < node->childCount() && !shown; ++i)
                    shown = node->child(i)->text(0) == name;
                if (!shown) AddNode(node, child);
            }
            // Directories are listed too. The size is kept as decimal text, which Property1Click
            // and SelectedSourceFiles read back with toInt.
            ListView1->AddItem(name, QString::number(child->Size), child->Kind);
        }
    }
    ShowVersionAndMemory();
}

void TForm1::ForgetListing(QTreeWidgetItem* node) {
    // The nodes go before the objects they refer to.
    qDeleteAll(node->takeChildren());
    ObjectOf(node)->ClearChildren();
}

void TForm1::Refresh1Click() {
    TBusy busy(*this);
    ShowWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    // WaitForPendingRefresh loops while this timer is active, so stopping it here marks the
    // pending refresh as taken up.
    Timer1->stop();
    TreeView1->setFocus();
    QTreeWidgetItem* node = TreeView1->currentItem();
    // With nothing selected there is no listing to forget, and the calls below just leave the list
    // empty.
    if (node) ForgetListing(node);
    // The two selection changes each show what is selected; while busy the tree's own signal
    // is not followed, so they are shown here.
    TreeView1->setCurrentItem(nullptr);
    TreeView1Change(nullptr);
    TreeView1->setCurrentItem(node);
    TreeView1Change(node);
    TreeView1Change(node);
    ShowVersionAndMemory();
}

void TForm1::View1Click() {
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false whenever
    // the main window is not showing.
    Toolbar1->setChecked(!ToolBar2->isHidden());
    StatusBar1->setChecked(!StatusBar2->isHidden());
    for (QAction* item : {LargeIcons1, SmallIcons1, List1, Details1}) item->setChecked(false);
    switch (ListView1->ViewStyle()) {
        case TListView::vsIcon:
            LargeIcons1->setChecked(true);
            break;
        case TListView::vsSmallIcon:
            SmallIcons1->setChecked(true);
            break;
        case TListView::vsList:
            List1->setChecked(true);
            break;
        case TListView::vsReport:
            Details1->setChecked(true);
            break;
    }
}

void TForm1::Toolbar1Click() {
    ToolBar2->setVisible(ToolBar2->isHidden());
}

void TForm1::StatusBar1Click() {
    StatusBar2->setVisible(StatusBar2->isHidden());
}

void TForm1::LargeIcons1Click() {
    ListView1->SetViewStyle(TListView::vsIcon);
}

void TForm1::SmallIcons1Click() {
    ListView1->SetViewStyle(TListView::vsSmallIcon);
}

void TForm1::List1Click() {
    ListView1->SetViewStyle(TListView::vsList);
}

void TForm1::Details1Click() {
    ListView1->SetViewStyle(TListView::vsReport);
}

void TForm1::SelectAll1Click() {
    for (int i = 0; i < ListView1->Count(); ++i) ListView1->SetSelected(i, true);
}

void TForm1::InvertSelection1Click() {
    // Each row is flipped on its own: with three rows and only the second selected, the first and
    // third end up selected.
    for (int i = 0; i < ListView1->Count(); ++i) ListView1->SetSelected(i, !ListView1->Selected(i));
}

void TForm1::PopupMenu1Popup() {
    const bool selection = ListView1->SelCount() > 0;
    // The menu bar's actions are set along with the popup's own, so both offer the same commands.
    for (QAction* item : {Copy2, Delete2, Property2, Copy1, Delete1, Property1})
        item->setEnabled(selection);
    // This list decides whether pasting is offered. Pastel1Click reads the clipboard anew, so a
    // change made after the menu opened is what gets sent.
    DropTargetFiles = ui::ClipboardFileList();
    Pastel1->setEnabled(!DropTargetFiles.isEmpty());
    Pastel2->setEnabled(!DropTargetFiles.isEmpty());
}

void TForm1::Files1Click() {
    Property1->setEnabled(ListView1->SelCount() > 0);
}

void TForm1::ListView1KeyDown(int key, Qt::KeyboardModifiers shift) {
    // While a caption is being edited, Delete belongs to the text and must not remove objects.
    // Delete1Click is called directly here, so the busy check has to be made here as well.
    if (key == Qt::Key_Delete && !ListView1->IsEditing() && !Busy()) Delete1Click();
    if (key == Qt::Key_M && (shift & Qt::ControlModifier) && Form8) Form8->exec();
}

void TForm1::ListView1DblClick() {}

void TForm1::Property1Click() {
    if (ListView1->SelCount() == 0 || !Form2) return;
    QString names;
    std::int32_t total = 0;
    for (int i = 0; i < ListView1->Count(); ++i) {
        if (!ListView1->Selected(i)) continue;
        names += ListView1->Caption(i) + '\n';
        // Sizes of 100 and 250 give a total of 350; text that is not a number counts as 0.
        total += ListView1->SubItem(i).toInt();
    }
    const int speed = ComboBox2->currentText().toInt();
    // The estimate uses the speed chosen in the box, so nothing has to be asked over the line.
    Form2->ShowProperties(names, total, EstimatedSeconds(total, speed));
}

void TForm1::Healp1Click() {
    // Built from the program's own folder, so the working directory does not matter.
    const QString path = QCoreApplication::applicationDirPath() + '/' + HelpFileName();
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TForm1::About1Click() {
    TForm3 box(this);
    box.exec();
}
