// The main window's commands on the listed objects. Objects leave the calculator by a drag out of
// the list or a copy, files arrive by a drop on the list or a paste; delete and rename in place.
//
// A drag fetches its objects before it starts, under the progress dialog. On X11 the file
// managers read the dragged data while the pointer only hovers over them, and copy the files as
// soon as the button is released, while a Qt target waits only 5 s for the data: a fetch at the
// drop, or when the target first asks, cannot serve a transfer that takes tens of seconds at
// 9600 bit/s. Fetched first, the files are complete before any target can see them, and a
// cancelled drag leaves them only in the private temporary folder.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <optional>

#include "backup/Backup.h"
#include "backup/CalcTree.h"
#include "backup/FileNames.h"
#include "link/Commands.h"
#include "link/Server.h"
#include "link/Transfer.h"
#include "platform/TempFolder.h"
#include "support/Utils.h"
#include "ui/ButtonReleaseWatch.h"
#include "ui/ClipboardFiles.h"
#include "ui/DeleteQuestion.h"
#include "ui/ErrorReport.h"
#include "ui/FileMimeData.h"
#include "ui/ImageList.h"
#include "ui/JobDialog.h"
#include "ui/ListView.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowBusy.h"
#include "ui/RenameRule.h"
#include "ui/TransferDialog.h"

using kalix::CheckNameForFileName;

namespace {

// How far the pointer must move from the press point, along either axis, to start a drag.
constexpr int kDragThreshold = 10;
const QPoint kNoPress(-1, -1);

// Calculator names are bytes; the list shows each byte as one Latin-1 character.
std::string ToCalculator(const QString& name) {
    return name.toLatin1().toStdString();
}

// A PC file's name as the calculator stores it. A character that one byte cannot carry would
// arrive as "?", and two such names would overwrite each other: refused.
std::string CalculatorNameOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (QChar c : name) {
        if (c.unicode() > 0xFF)
            ui::Refuse("The file name " + name +
                       " holds characters that the calculator cannot take");
    }
    return ToCalculator(name);
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QStringList PathsOf(const QList<MainWindow::TSourceFile>& files) {
    QStringList paths;
    for (const MainWindow::TSourceFile& file : files) paths.append(file.path);
    return paths;
}

}  // namespace

void MainWindow::onListMousePress(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                  const QPoint& at) {
    dragOrigin = button == Qt::LeftButton ? at : kNoPress;
}

void MainWindow::onListMouseRelease(Qt::MouseButton button, Qt::KeyboardModifiers /*shift*/,
                                    const QPoint& /*at*/) {
    if (button == Qt::LeftButton) dragOrigin = kNoPress;
}

void MainWindow::onListMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers /*shift*/,
                                 const QPoint& at) {
    if (dragging) return;
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
    if (std::abs(at.x() - dragOrigin.x()) < kDragThreshold &&
        std::abs(at.y() - dragOrigin.y()) < kDragThreshold)
        return;
    if (objectList->SelCount() == 0) return;
    // The drag reads from the calculator: not while another operation holds the line.
    if (Busy()) return;

    sourceFiles = SelectedSourceFiles();
    dragging = true;
    objectList->setAcceptDrops(false);
    TFinally after([this] {
        objectList->setAcceptDrops(true);
        dragging = false;
    });
    objectList->NoteDragStarted();
    TButtonReleaseWatch release(qApp);
    if (!fetchDraggedObjects()) return;
    // Let go during the fetch: a drag started now would hang on the pointer until the next
    // click. The fetched files stay in the private temporary folder only.
    if (release.Released()) return;
    StartDrag();
}

bool MainWindow::fetchDraggedObjects() {
    TBusy busy(*this);
    HideWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    server_->ChangeDir(ToCalculator(currentPath));
    if (!FetchSourceFiles()) return false;
    ShowReady();
    return true;
}

void MainWindow::StartDrag() {
    // The drag manager frees the drag, on X11 only once the target has read the data, which
    // may be after exec() has returned.
    auto* drag = new QDrag(objectList);
    drag->setMimeData(ui::NewFileListMimeData(PathsOf(sourceFiles)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool MainWindow::TakeDrop(const QMimeData* data, Qt::KeyboardModifiers /*shift*/,
                          const QPoint& /*at*/) {
    if (Busy() || dragging) return false;
    const ui::TFileList list = ui::ReadFileList(data);
    targetFiles = list.files;
    foreignEntries = list.foreign;
    // The drop ends first, so that its source is not kept waiting while the files go out.
    QTimer::singleShot(0, this, [this] {
        if (Busy()) return;
        Guard([&] { putDroppedFiles(); });
    });
    return true;
}

void MainWindow::putDroppedFiles() {
    // The list was read at the drop, while its data could still be read.
    PutFiles([this] { return ui::TFileList{targetFiles, foreignEntries}; }, WaitPanel::Shown);
}

void MainWindow::pasteFiles() {
    PutFiles(ui::ReadClipboardFileList, WaitPanel::Hidden);
}

void MainWindow::PutFiles(const std::function<ui::TFileList()>& readList, WaitPanel panel) {
    TBusy busy(*this);
    if (panel == WaitPanel::Shown)
        ShowWaitPanel("Copying to the calculator\u2026");
    else
        HideWaitPanel();
    TFinally hide([this] { HideWaitPanel(); });
    if (!objectList->isEnabled()) return;
    const ui::TFileList list = readList();
    targetFiles = list.files;
    foreignEntries = list.foreign;
    if (!PutTargetFiles()) return;
    HideWaitPanel();
    ShowReady();
    refreshTimer->start();
}

void MainWindow::copySelected() {
    TBusy busy(*this);
    ShowWaitPanel("Copying to the PC\u2026");
    TFinally hide([this] { HideWaitPanel(); });
    sourceFiles = SelectedSourceFiles();
    server_->ChangeDir(ToCalculator(currentPath));
    if (!FetchSourceFiles()) return;
    ui::SetClipboardFileList(PathsOf(sourceFiles));
    ShowReady();
}

void MainWindow::deleteSelected() {
    if (!objectList->isEnabled()) return;
    ui::TDeletion deletion;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        deletion.names.append(objectList->Caption(i));
        if (objectList->ImageIndex(i) == ui::imClosedFolder)
            deletion.folders.append(objectList->Caption(i));
    }
    if (deletion.names.isEmpty()) return;
    // Busy while the question is up, so that a pending refresh cannot change what it names.
    TBusy busy(*this);
    if (!ui::AskToDelete(deletion, this)) return;
    ShowWaitPanel("Deleting\u2026");
    TFinally hide([this] { HideWaitPanel(); });
    server_->ChangeDir(ToCalculator(currentPath));
    for (const QString& name : deletion.names) server_->DeleteObject(ToCalculator(name));
    HideWaitPanel();
    ShowReady();
    refreshTimer->start();
}

void MainWindow::newFolder() {
    if (!objectList->isEnabled()) return;
    QTreeWidgetItem* node = directoryTree->currentItem();
    if (!node) return;
    QString name = "NEWDIR";
    QStringList taken;
    for (int i = 0; i < objectList->Count(); ++i) taken.append(objectList->Caption(i));
    for (int n = 1; taken.contains(name); ++n) name = QString("NEWDIR%1").arg(n);
    {
        TBusy busy(*this);
        ShowWaitPanel("Making the folder " + name + "\u2026");
        TFinally hide([this] { HideWaitPanel(); });
        server_->ChangeDir(ToCalculator(currentPath));
        server_->MakeDirectory(ToCalculator(name));
        ForgetListing(node);
        showDirectory(node);
        node->setExpanded(true);
    }
    ShowReady();
    for (int i = 0; i < objectList->Count(); ++i) {
        if (objectList->Caption(i) != name) continue;
        for (int j = 0; j < objectList->Count(); ++j) objectList->SetSelected(j, j == i);
        objectList->setFocus();
        objectList->EditCaption(i);
    }
}

void MainWindow::renameSelected() {
    if (!objectList->isEnabled() || objectList->SelCount() != 1) return;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (objectList->Selected(i)) objectList->EditCaption(i);
    }
}

void MainWindow::renameObject(int item, const QString& oldCaption, const QString& newCaption) {
    // The list shows the new name until it is read again, also after a refused name.
    TFinally refresh([this] { refreshTimer->start(); });
    if (Busy()) {
        if (item < objectList->Count() && objectList->Caption(item) == newCaption)
            objectList->SetCaption(item, oldCaption);
        return;
    }
    TBusy busy(*this);
    QStringList others;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (i != item) others.append(objectList->Caption(i));
    }
    if (const std::optional<QString> why = ui::WhyNotRenamed(oldCaption, newCaption, others))
        ui::Refuse(*why);
    ShowState("Renaming " + oldCaption + "\u2026");
    if (item < objectList->Count() && objectList->ImageIndex(item) == ui::imClosedFolder) {
        RenameEmptyFolder(oldCaption, newCaption);
    } else {
        server_->ChangeDir(ToCalculator(currentPath));
        server_->RenameObject(ToCalculator(oldCaption), ToCalculator(newCaption));
    }
    ShowReady();
}

void MainWindow::RenameEmptyFolder(const QString& oldCaption, const QString& newCaption) {
    // The calculator's rename recalls and stores an object, which a folder is not: an empty
    // one is made anew under the new name and the old one removed; one with objects in it
    // would lose them.
    std::vector<std::string> path = ShownFolderPath();
    path.push_back(ToCalculator(oldCaption));
    if (!kalix::backup::ListFolder(*server_, path).empty())
        ui::Refuse("\u201C" + oldCaption +
                   "\u201D holds objects: the calculator renames objects and empty folders only");
    server_->ChangeDir(ToCalculator(currentPath));
    server_->MakeDirectory(ToCalculator(newCaption));
    server_->DeleteObject(ToCalculator(oldCaption));
}

void MainWindow::RaiseTransferFailure() const {
    const auto* dialog = dynamic_cast<const TransferDialog*>(server_->Progress.get());
    if (!dialog || dialog->cancelledByUser || dialog->failureText.empty()) return;
    throw TTransferFailure(dialog->failureText);
}

QList<MainWindow::TSourceFile> MainWindow::SelectedSourceFiles() const {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(platform::GetTempDir()));
    QList<TSourceFile> files;
    for (int i = 0; i < objectList->Count(); ++i) {
        if (!objectList->Selected(i)) continue;
        const QString name = objectList->Caption(i);
        if (objectList->ImageIndex(i) == ui::imClosedFolder) {
            // A folder arrives under its PC file name, which a calculator name may not be.
            const std::string file = kalix::backup::FileNameOf(ToCalculator(name));
            files.append({folder + QString::fromStdString(file), 0, name});
            continue;
        }
        // A name must not lead the file out of the temporary folder.
        CheckNameForFileName(ToCalculator(name));
        files.append({folder + name, objectList->SubItem(i).toInt()});
    }
    return files;
}

bool MainWindow::FetchSourceFiles() {
    const std::string temporary = platform::GetTempDir();
    for (const TSourceFile& file : sourceFiles) {
        if (!file.folder.isEmpty()) {
            std::vector<std::string> path = ShownFolderPath();
            path.push_back(ToCalculator(file.folder));
            const bool whole = RunJob("Copying " + file.folder, [&](JobDialog& dialog) {
                kalix::backup::CopyFolderFromCalculator(*server_, path, temporary, &dialog);
            });
            if (!whole) {
                ShowState("Cancelled");
                return false;
            }
            server_->ChangeDir(ToCalculator(currentPath));
            continue;
        }
        const std::string name = ToCalculator(QFileInfo(file.path).fileName());
        if (!server_->GetFile(name, LocalPath(file.path), file.size)) {
            RaiseTransferFailure();
            ShowState("Cancelled");
            return false;
        }
    }
    return true;
}

bool MainWindow::PutTargetFiles() {
    // Nothing goes out for a list that names something other than local files.
    if (!foreignEntries.isEmpty()) ui::Refuse(ui::ForeignEntriesText(foreignEntries));
    std::vector<std::string> names;
    for (const QString& path : targetFiles)
        names.push_back(QFileInfo(path).isDir() ? std::string() : CalculatorNameOf(path));
    server_->ChangeDir(ToCalculator(currentPath));
    for (qsizetype i = 0; i < targetFiles.size(); ++i) {
        if (QFileInfo(targetFiles[i]).isDir()) {
            const bool whole =
                RunJob("Copying " + QFileInfo(targetFiles[i]).fileName(), [&](JobDialog& dialog) {
                    kalix::backup::CopyFolderToCalculator(*server_, LocalPath(targetFiles[i]),
                                                          ShownFolderPath(), false, &dialog);
                });
            if (!whole) {
                ShowState("Cancelled");
                return false;
            }
            server_->ChangeDir(ToCalculator(currentPath));
            continue;
        }
        if (!server_->PutFile(names[static_cast<std::size_t>(i)], LocalPath(targetFiles[i]))) {
            RaiseTransferFailure();
            ShowState("Cancelled");
            return false;
        }
    }
    return true;
}
